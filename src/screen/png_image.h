#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "screen/canvas.h"

namespace orbiform {

// An image that cannot be written or read: the message names the file and the reason, as in
// "Cannot create orbiform-001.png: Permission denied".
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An indexed PNG with the 16-colour PC palette, one colour index per pixel, written to an open
// descriptor that the caller made and closes; name is the file's name for messages.
// Throws ImageError.
void savePng(const Canvas& canvas, int fd, std::string_view name);
// The same into a new file at path, which a failure removes.
void savePng(const Canvas& canvas, const std::string& path);
// Reads a PNG written by savePng (or any 640x480 palette PNG of at most 16 colours).
// Throws ImageError.
Canvas loadPng(const std::string& path);

}  // namespace orbiform
