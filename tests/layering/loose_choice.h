#pragma once

// A header at the root beside main.cpp, in no folder of the map: the layering check must
// refuse it.
