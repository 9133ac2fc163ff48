#pragma once

#include <string>
#include <string_view>

#include "screen/canvas.h"
#include "screen/png_image.h"

namespace orbiform {

// The canvas as a PNG (encodePng) written to an open descriptor that the caller made and
// closes; name is the file's name for messages. Throws ImageError.
void savePng(const Canvas& canvas, int fd, std::string_view name);
// The same into a new file at path, which a failure removes.
void savePng(const Canvas& canvas, const std::string& path);
// Reads a PNG file (decodePng). Throws ImageError.
Canvas loadPng(const std::string& path);

}  // namespace orbiform
