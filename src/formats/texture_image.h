#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orbiform::formats {

// An image for a textured mesh: its bytes as read, never changed, what they are by their first
// bytes, and the name a file beside the mesh calls it by.
struct TextureImage {
  std::string name;      // as an OBJ's .mtl or a PLY's comment names it
  std::string mimeType;  // "image/png" or "image/jpeg"
  std::string bytes;
};

// An image that cannot be used, with its reason in the product's words.
class ImageRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest image held: what a glTF buffer holds here beside the mesh.
inline constexpr std::uint64_t largestImage = std::uint64_t{1} << 31;

// Reads the image at `path`: a PNG or a JPEG by its first bytes, whatever its name. Throws
// ImageRefusal ("Cannot use map.gif as the texture: it is neither PNG nor JPEG") or FileError.
TextureImage readTextureImage(const std::string& path);

}  // namespace orbiform::formats
