/*
 * Sends a full polygon pass through the responsive writer and checks that every polygon reaches
 * the wrapped writer while the presenter is called at intervals with the same screen.
 */
#include "run/responsive_writer.h"

#include <gtest/gtest.h>

#include "mesh/polygon_faces.h"
#include "screen/screen.h"
#include "support/recording_mesh.h"

namespace orbiform {
namespace {

class CountingPresenter final : public Presenter {
 public:
  bool frameDue() override { return false; }
  void present(const Screen&) override {}
  void keepResponsive(const Screen& screen) override {
    ++calls;
    seen = &screen;
  }
  int calls = 0;
  const Screen* seen = nullptr;
};

TEST(ResponsiveWriter, PolygonPassGivesTheFrontEndAWordNowAndThen) {
  // 256 x 256 polygons: four times the polygons between two calls.
  const SphereSettings settings{127, 256, 256, 1, 128};
  testing::RecordingMeshWriter recorded;
  CountingPresenter presenter;
  const Screen screen;
  ResponsiveWriter writer(recorded, presenter, screen);
  generatePolygons(settings, writer);
  EXPECT_EQ(recorded.polygons.size(), 65536u);
  // 65536 polygons / 4 calls = one call every 16384 polygons, so a change to that interval changes
  // this count.
  EXPECT_EQ(presenter.calls, 4);
  EXPECT_EQ(presenter.seen, &screen);
}

}  // namespace
}  // namespace orbiform
