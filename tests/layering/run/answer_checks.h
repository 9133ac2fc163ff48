#pragma once

// The answers' checks, shared with the library, reach for the screen.
#include "screen/keyboard.h"
