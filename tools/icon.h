#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbiform {

// The sizes the desktop's icon theme holds it at.
inline constexpr int iconSizes[] = {16, 32, 48, 64, 128, 256};

// The program's icon at `size` pixels square, as RGBA rows from the top: a sphere's outline
// with its equator, parallels and meridians, on a light disc with a grey rim, transparent
// around it. Fewer lines at the smaller sizes, so that each size reads as a sphere; at 32
// pixels and fewer, no soft edges: the sphere fills the icon, every pixel in or out.
std::vector<std::uint8_t> drawIcon(int size);

void writeRgbaPng(const std::vector<std::uint8_t>& rgba, int size, const std::string& path);
// RGBA rows of width × height pixels as a PNG file.
void writeRgbaPng(const std::vector<std::uint8_t>& rgba, int width, int height,
                  const std::string& path);

}  // namespace orbiform
