#pragma once

// A check header that reaches into the formats: the layering check must refuse it, while
// the shared helpers of wld/ itself are allowed.
#include "wld/formats/mesh_reader.h"
#include "wld/hash_bits.h"
