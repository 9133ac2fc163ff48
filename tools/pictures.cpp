// Draws the program's pictures from its own screen model, for the install and the README:
//   orbiform-pictures icons FOLDER       FOLDER/orbiform-N.png, the icon at N = 16, 32, 48,
//                                        64, 128 and 256 pixels
//   orbiform-pictures screens FOLDER     FOLDER/window-pass.png (halfway through the vertex
//                                        pass) and FOLDER/window-end.png (the end screen)
//   orbiform-pictures map FILE           FILE, an equirectangular test map for --image
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/png_file.h"
#include "icon.h"
#include "run/run_program.h"
#include "screen/keyboard.h"
#include "screen/palette.h"
#include "screen/presenter.h"
#include "screen/screen.h"
#include "test_map.h"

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

int usage() {
  std::fputs("usage: orbiform-pictures icons FOLDER | screens FOLDER | map FILE\n", stderr);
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
    if (what == "icons") {
      for (const int size : orbiform::iconSizes) {
        orbiform::writeRgbaPng(orbiform::drawIcon(size), size,
                               where + "/orbiform-" + std::to_string(size) + ".png");
      }
      return 0;
    }
    if (what == "map") {
      orbiform::writeRgbaPng(orbiform::drawTestMap(), orbiform::testMapWidth,
                             orbiform::testMapHeight, where);
      return 0;
    }
    const orbiform::DefaultRun run = orbiform::runDefault();
    if (what == "screens") {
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
