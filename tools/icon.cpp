#include "icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "screen/palette.h"

namespace orbiform {

namespace {

// Each pixel is judged at this many points a side, for smooth edges.
constexpr int subsamples = 4;

// Coverage of the pixels by one layer, 0 to 1, on the subsampled grid.
class Layer {
 public:
  explicit Layer(int size)
      : m_side(size * subsamples), m_cover(static_cast<std::size_t>(m_side * m_side), 0) {}

  // A disc of `radius` at (x, y), both in units of the icon (-1 to 1 across).
  void stamp(double x, double y, double radius) {
    const double scale = m_side / 2.0;
    const double cx = (x + 1.0) * scale;
    const double cy = (1.0 - y) * scale;
    const double r = radius * scale;
    const int top = std::max(0, static_cast<int>(std::floor(cy - r)));
    const int bottom = std::min(m_side - 1, static_cast<int>(std::ceil(cy + r)));
    const int left = std::max(0, static_cast<int>(std::floor(cx - r)));
    const int right = std::min(m_side - 1, static_cast<int>(std::ceil(cx + r)));
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        const double dx = column + 0.5 - cx;
        const double dy = row + 0.5 - cy;
        if (dx * dx + dy * dy <= r * r) {
          m_cover[static_cast<std::size_t>(row * m_side + column)] = 1;
        }
      }
    }
  }

  // The share of pixel (column, row) of the icon that the layer covers.
  double coverage(int column, int row) const {
    int covered = 0;
    for (int dy = 0; dy < subsamples; ++dy) {
      for (int dx = 0; dx < subsamples; ++dx) {
        covered += m_cover[static_cast<std::size_t>((row * subsamples + dy) * m_side +
                                                    column * subsamples + dx)];
      }
    }
    return covered / static_cast<double>(subsamples * subsamples);
  }

 private:
  int m_side;
  std::vector<std::uint8_t> m_cover;
};

// The sphere seen from a little above its equator.
constexpr double sphereRadius = 0.7;
constexpr double tilt = 0.42;  // radians the view looks down

// A point of the sphere at latitude and longitude, in the view: x, y, and whether it faces
// the viewer.
struct Seen {
  double x;
  double y;
  bool front;
};

Seen seen(double latitude, double longitude) {
  const double x = std::cos(latitude) * std::sin(longitude);
  const double y = std::sin(latitude);
  const double z = std::cos(latitude) * std::cos(longitude);
  // Turned about the x axis by the tilt: the north pole leans towards the viewer.
  const double viewY = y * std::cos(tilt) - z * std::sin(tilt);
  const double viewZ = y * std::sin(tilt) + z * std::cos(tilt);
  return {sphereRadius * x, sphereRadius * viewY, viewZ >= 0.0};
}

// Stamps the front half of a line of the sphere along its parameter, densely enough that the
// stamps join at every size.
template <typename Point>
void strokeCurve(Layer& layer, int size, double width, Point point) {
  const int steps = 64 * size;
  for (int step = 0; step <= steps; ++step) {
    const double t = 2.0 * std::numbers::pi * step / steps;
    const Seen p = point(t);
    if (p.front) {
      layer.stamp(p.x, p.y, width / 2.0);
    }
  }
}

}  // namespace

std::vector<std::uint8_t> drawIcon(int size) {
  const double pixel = 2.0 / size;  // one pixel in units of the icon
  // At the small sizes a soft edge is a blur: every pixel is in or out, the outline is the
  // icon's own edge, and each line is a whole pixel or two wide.
  const bool crisp = size <= 32;
  Layer disc(size);
  Layer grid(size);
  Layer outline(size);

  const double outlineWidth =
      crisp ? (size <= 16 ? 1.0 : 2.0) * pixel : std::max(1.5, size / 20.0) * pixel;
  const double gridWidth = crisp ? pixel : std::max(1.0, size / 40.0) * pixel;
  // Small: the sphere fills the icon, its outline on the edge; large: a light disc around it.
  const double radius = crisp ? 1.0 - outlineWidth / 2.0 : sphereRadius;
  const double discRadius = crisp ? 1.0 : 0.97;
  const double rimWidth = crisp ? 0.0 : std::max(1.0, size / 64.0) * pixel;
  disc.stamp(0.0, 0.0, discRadius);
  // The rim is the disc's edge: what the disc covers beyond a smaller one.
  Layer inner(size);
  inner.stamp(0.0, 0.0, discRadius - rimWidth);

  // Fewer lines where they would run together.
  const int parallels = size >= 64 ? 5 : size >= 32 ? 3 : 1;
  const int meridians = size >= 64 ? 6 : size >= 32 ? 4 : 2;
  const double scale = radius / sphereRadius;
  // A line one pixel wide through the middle of an even size would fall half on two columns:
  // at the small sizes the lines move half a pixel, onto whole ones.
  const double shift = crisp ? pixel / 2.0 : 0.0;
  const auto scaled = [scale, shift](Seen point) {
    return Seen{point.x * scale - shift, point.y * scale + shift, point.front};
  };
  for (int i = 1; i <= parallels; ++i) {
    const double latitude = std::numbers::pi * (static_cast<double>(i) / (parallels + 1) - 0.5);
    strokeCurve(grid, size, gridWidth,
                [latitude, &scaled](double t) { return scaled(seen(latitude, t)); });
  }
  for (int i = 0; i < meridians; ++i) {
    // The meridian seen edge-on lies under the outline; moved half a pixel it would peek out.
    if (crisp && 2 * i == meridians) {
      continue;
    }
    const double longitude = std::numbers::pi * i / meridians;
    strokeCurve(grid, size, gridWidth, [longitude, &scaled](double t) {
      // The great circle through both poles at this longitude, and its other half.
      const double latitude =
          t <= std::numbers::pi ? t - std::numbers::pi / 2.0 : 1.5 * std::numbers::pi - t;
      return scaled(
          seen(latitude, t <= std::numbers::pi ? longitude : longitude + std::numbers::pi));
    });
  }
  strokeCurve(outline, size, outlineWidth, [radius](double t) {
    return Seen{radius * std::cos(t), radius * std::sin(t), true};
  });

  // A pixel half covered or more is in, at the small sizes.
  const auto share = [crisp](double coverage) {
    return crisp ? (coverage >= 0.5 ? 1.0 : 0.0) : coverage;
  };
  const Rgb& discColour = pcPalette[15];
  const Rgb& rimColour = pcPalette[7];
  const Rgb& gridColour = pcPalette[13];
  const Rgb& outlineColour = pcPalette[1];
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      double red = discColour.red;
      double green = discColour.green;
      double blue = discColour.blue;
      const auto over = [&](const Rgb& colour, double part) {
        red += (colour.red - red) * part;
        green += (colour.green - green) * part;
        blue += (colour.blue - blue) * part;
      };
      over(rimColour, disc.coverage(column, row) - inner.coverage(column, row));
      over(gridColour, share(grid.coverage(column, row)));
      over(outlineColour, share(outline.coverage(column, row)));
      const auto at = static_cast<std::size_t>((row * size + column) * 4);
      rgba[at] = static_cast<std::uint8_t>(std::lround(red));
      rgba[at + 1] = static_cast<std::uint8_t>(std::lround(green));
      rgba[at + 2] = static_cast<std::uint8_t>(std::lround(blue));
      rgba[at + 3] =
          static_cast<std::uint8_t>(std::lround(255.0 * share(disc.coverage(column, row))));
    }
  }
  return rgba;
}

void writeRgbaPng(const std::vector<std::uint8_t>& rgba, int size, const std::string& path) {
  writeRgbaPng(rgba, size, size, path);
}

void writeRgbaPng(const std::vector<std::uint8_t>& rgba, int width, int height,
                  const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error("Cannot write " + path + ": " + image.message);
  }
}

}  // namespace orbiform
