#pragma once

// A mesh header that reaches up to the screen: the layering check must refuse it.
#include "screen/screen.h"
