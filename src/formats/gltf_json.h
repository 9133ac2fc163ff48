#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbiform::formats {

// What the JSON chunk of a binary glTF file describes.
struct GlbLayout {
  std::uint64_t vertices = 0;
  std::uint64_t indices = 0;  // triangle corners
  bool normals = false;
  std::array<std::string, 3> low, high;  // the bounds' texts, Y up
  bool texture = false;                  // TEXCOORD_0, after the normals, and a material
  // An image the material's base colour samples, its bytes after the indices: 0 for none.
  std::uint64_t imageBytes = 0;
  std::string imageMime;
};

// The longest text a bound can take: the shortest text of any double is at most 24
// characters (a sign, 17 digits, a point and "e-308").
inline constexpr std::size_t longestBoundText = 24;

// The JSON chunk's text, without its padding.
std::string glbJson(const GlbLayout& layout);

// The JSON chunk's room for `vertices`: the text of the most indices the vertices can have
// and the longest bounds, rounded up to 4 bytes; the same room whatever else the mesh holds.
std::size_t glbJsonRoom(std::uint64_t vertices, bool normals,
                        std::size_t boundText = longestBoundText, bool texture = false,
                        std::uint64_t imageBytes = 0, const std::string& imageMime = {});

// A .gltf file: the glb's JSON, its buffer named by a data: URI whose base64 digits follow the
// head, then the tail closes the text. The head's room beyond the glb JSON's room:
inline constexpr std::string_view gltfUriStart = "data:application/octet-stream;base64,";
inline constexpr std::size_t gltfUriRoom = 8 + gltfUriStart.size();  // ,"uri":" and the start
inline constexpr std::string_view gltfTail = "\"}]}\n";
// The head, padded with blanks before the buffers to `room`; of no vertices the whole JSON,
// padded at its end (the file then ends in a line feed alone). A ConvertError when it does
// not fit.
std::string gltfHead(const GlbLayout& layout, std::size_t room);

// The JSON padded with blanks to its room; a ConvertError when it does not fit, never cut.
std::string fitToRoom(std::string json, std::size_t room);

}  // namespace orbiform::formats
