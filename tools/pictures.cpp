// Draws the program's pictures from its own screen model, for the install and the README:
//   orbiform-pictures icon FILE.png      the view along the Z axis of a default run, 128x128
//   orbiform-pictures screens FOLDER     FOLDER/window-pass.png (halfway through the vertex
//                                        pass) and FOLDER/window-end.png (the end screen)
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/run_program.h"
#include "screen/keyboard.h"
#include "screen/palette.h"
#include "screen/png_image.h"
#include "screen/presenter.h"
#include "screen/screen.h"

namespace orbiform {
namespace {

// Every answer is given; nothing is typed.
class NoKeyboard final : public Keyboard {
 public:
  std::optional<std::string> readLine(Screen&) override { return std::nullopt; }
};

class DiscardedFile final : public ByteSink {
 public:
  void write(std::span<const char>) override {}
  void commit() override {}
};

// Keeps the screen as it stands halfway through the vertex pass and at its last point.
class PassCapture final : public Presenter {
 public:
  void beginPass(double pointCount) override { m_total = static_cast<long>(pointCount); }
  bool frameDue() override {
    ++m_points;
    return m_points == m_total / 2 || m_points == m_total;
  }
  void present(const Screen& screen) override {
    (m_points == m_total ? m_last : m_halfway) = screen.canvas();
  }
  const Canvas& halfway() const { return m_halfway; }
  const Canvas& last() const { return m_last; }

 private:
  long m_total = 0;
  long m_points = 0;
  Canvas m_halfway;
  Canvas m_last;
};

struct DefaultRun {
  Canvas halfway;
  Canvas passDone;
  Canvas end;
};

DefaultRun runDefault() {
  Screen screen;
  NoKeyboard keyboard;
  PassCapture capture;
  RunRequest request;
  request.answers = {"", "", "", ""};
  const RunOutcome outcome = runProgram(
      screen, keyboard, [] { return std::make_unique<DiscardedFile>(); }, {.presenter = &capture},
      request);
  if (outcome != RunOutcome::saved) {
    throw std::runtime_error("the default run did not end with its file saved");
  }
  return {capture.halfway(), capture.last(), screen.canvas()};
}

// The inside of the left view's frame, halved: a block shows the point it holds, if any, so
// that single-pixel points survive the scaling; the frame's own line stands around it.
void writeIcon(const Canvas& canvas, const std::string& path) {
  constexpr int size = 128;
  constexpr int frameLeft = 32;
  constexpr int frameTop = 112;
  constexpr std::uint8_t frameColour = 9;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t colour = frameColour;
      if (x > 0 && y > 0 && x < size - 1 && y < size - 1) {
        colour = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            const std::uint8_t source = canvas.at(frameLeft + 2 * x + dx, frameTop + 2 * y + dy);
            if (source != 0) {
              colour = source;
            }
          }
        }
      }
      const Rgb& rgb = pcPalette[colour];
      const auto at = static_cast<std::size_t>((y * size + x) * 4);
      rgba[at] = rgb.red;
      rgba[at + 1] = rgb.green;
      rgba[at + 2] = rgb.blue;
      rgba[at + 3] = 0xFF;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = size;
  image.height = size;
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error("Cannot write " + path + ": " + image.message);
  }
}

int usage() {
  std::fputs("usage: orbiform-pictures icon FILE.png | screens FOLDER\n", stderr);
  return 64;
}

}  // namespace
}  // namespace orbiform

int main(int argc, char** argv) {
  if (argc != 3) {
    return orbiform::usage();
  }
  const std::string what = argv[1];
  const std::string where = argv[2];
  try {
    const orbiform::DefaultRun run = orbiform::runDefault();
    if (what == "icon") {
      orbiform::writeIcon(run.passDone, where);
    } else if (what == "screens") {
      const std::filesystem::path folder = where;
      orbiform::savePng(run.halfway, (folder / "window-pass.png").string());
      orbiform::savePng(run.end, (folder / "window-end.png").string());
    } else {
      return orbiform::usage();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orbiform-pictures: %s\n", error.what());
    return 2;
  }
  return 0;
}
