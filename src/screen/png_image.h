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

// The bytes of an indexed PNG with the 16-colour PC palette, one colour index per pixel.
std::string encodePng(const Canvas& canvas);
// The image that a PNG's bytes hold, as encodePng makes them (or any 640x480 palette PNG of at
// most 16 colours); name is the file's name for messages. Throws ImageError ("Cannot read
// NAME: reason").
Canvas decodePng(std::string_view bytes, std::string_view name);

}  // namespace orbiform
