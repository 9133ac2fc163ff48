#pragma once

// A formats header that reaches up into wld's check, which stands above it: the layering
// check must refuse it, while what formats/ may use is allowed.
#include "wld/check/check.h"
#include "worldfile/world_file_reader.h"
