#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orbiform::testing {

// Whether two files' bytes are equal; if not, where they first differ. EXPECT_EQ on megabytes
// of text would print them all.
inline ::testing::AssertionResult sameBytes(const std::string& got, const std::string& wanted) {
  if (got == wanted) {
    return ::testing::AssertionSuccess();
  }
  const auto differing = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
  return ::testing::AssertionFailure()
         << "the files differ from byte " << (differing.first - got.begin()) << " (" << got.size()
         << " bytes against " << wanted.size() << ")";
}

}  // namespace orbiform::testing
