#pragma once

#include <gtest/gtest.h>

#include "screen/canvas.h"

namespace orbiform {

// Passes when both canvases hold the same colour at every pixel; otherwise names the first
// differing pixel in reading order (top row first) and how many pixels differ.
inline ::testing::AssertionResult canvasesMatch(const Canvas& actual, const Canvas& expected) {
  int differing = 0;
  int firstX = 0;
  int firstY = 0;
  for (int y = 0; y < Canvas::height; ++y) {
    for (int x = 0; x < Canvas::width; ++x) {
      if (actual.at(x, y) != expected.at(x, y)) {
        if (differing == 0) {
          firstX = x;
          firstY = y;
        }
        ++differing;
      }
    }
  }
  if (differing == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "pixel (" << firstX << ", " << firstY << ") is colour "
         << int{actual.at(firstX, firstY)} << ", expected " << int{expected.at(firstX, firstY)}
         << " (" << differing << " pixels differ)";
}

inline void expectCanvasesEqual(const Canvas& actual, const Canvas& expected) {
  EXPECT_TRUE(canvasesMatch(actual, expected));
}

}  // namespace orbiform
