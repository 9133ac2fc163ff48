#pragma once

#include <string>

#include "platform/canvas.h"

namespace orbiform {

// An indexed PNG with the 16-colour PC palette, one colour index per pixel.
// Throws FileError naming the file and the reason.
void savePng(const Canvas& canvas, const std::string& path);
// Reads a PNG written by savePng (or any 640x480 palette PNG of at most 16 colours).
Canvas loadPng(const std::string& path);

}  // namespace orbiform
