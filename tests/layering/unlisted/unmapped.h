#pragma once

// A header in a folder the layering does not list, whose includes no arrow would judge: the
// layering check must refuse it.
