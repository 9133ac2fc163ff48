#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

namespace orbiform {

// A rectangle of pixels, its edges included.
struct CanvasRect {
  int left;
  int top;
  int right;
  int bottom;
};

// 640x480 colour indices (0-15), row-major from the top-left pixel. It only stores pixels;
// drawing is the Screen's business.
class Canvas {
 public:
  static constexpr int width = 640;
  static constexpr int height = 480;

  Canvas() : m_pixels(static_cast<std::size_t>(width * height), 0) {}

  std::uint8_t at(int x, int y) const { return m_pixels[index(x, y)]; }
  void set(int x, int y, std::uint8_t colour) { m_pixels[index(x, y)] = colour; }
  void fill(std::uint8_t colour) { std::fill(m_pixels.begin(), m_pixels.end(), colour); }
  std::span<const std::uint8_t> pixels() const { return m_pixels; }
  std::span<std::uint8_t> pixels() { return m_pixels; }

  friend bool operator==(const Canvas&, const Canvas&) = default;

 private:
  static std::size_t index(int x, int y) {
    assert(x >= 0 && x < width && y >= 0 && y < height);
    return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
  }

  std::vector<std::uint8_t> m_pixels;
};

}  // namespace orbiform
