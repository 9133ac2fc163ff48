#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orbiform::testing {

// The message of the `Error` that `action` throws, as `describe` tells it (its what() unless
// given); none when it throws none.
template <typename Error, typename Action, typename Describe>
std::optional<std::string> messageOf(Action&& action, Describe&& describe) {
  try {
    action();
  } catch (const Error& error) {
    return describe(error);
  }
  return std::nullopt;
}
template <typename Error, typename Action>
std::optional<std::string> messageOf(Action&& action) {
  return messageOf<Error>(action, [](const Error& error) { return std::string(error.what()); });
}

}  // namespace orbiform::testing

// Expects `statement` to throw an `Error` whose what() is `message`.
#define EXPECT_THROW_MSG(statement, Error, message) \
  EXPECT_EQ(::orbiform::testing::messageOf<Error>([&] { statement; }), message)
