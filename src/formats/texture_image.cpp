/*
 * Reads a whole file into memory block by block, up to a size limit, and tells PNG from JPEG by
 * its leading bytes alone.
 */
#include "formats/texture_image.h"

#include <array>
#include <memory>
#include <string_view>

#include "system/input_file.h"

namespace orbiform::formats {

TextureImage readTextureImage(const std::string& path) {
  const std::unique_ptr<InputFile> file = InputFile::open(path, InputFile::Rereading::notNeeded);
  TextureImage image;
  std::array<char, 1 << 16> block{};
  for (std::size_t got; (got = file->read(block)) > 0;) {
    // Tested before the append, so the bytes held never pass the limit; exactly 2^31 still fit.
    if (image.bytes.size() + got > largestImage) {
      throw ImageRefusal("Cannot use " + path + " as the texture: it is larger than " +
                         std::to_string(largestImage) + " bytes");
    }
    image.bytes.append(block.data(), got);
  }
  constexpr std::string_view png = "\x89PNG\r\n\x1a\n";
  constexpr std::string_view jpeg = "\xff\xd8\xff";
  // Viewed only after the last append, which could move the bytes.
  const std::string_view bytes = image.bytes;
  if (bytes.starts_with(png)) {
    image.mimeType = "image/png";
  } else if (bytes.starts_with(jpeg)) {
    image.mimeType = "image/jpeg";
  } else {
    // An empty file ends here too, having neither signature.
    throw ImageRefusal("Cannot use " + path +
                       " as the texture: by its first bytes it is neither PNG nor JPEG");
  }
  image.name = path;
  return image;
}

}  // namespace orbiform::formats
