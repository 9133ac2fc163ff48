#pragma once

#include <stdexcept>

namespace orbiform::formats {

// A later read of the input found other bytes than the first: "FILE changed while it was
// read".
class InputChanged : public std::runtime_error {
 public:
  InputChanged() : std::runtime_error("changed while it was read") {}
};

}  // namespace orbiform::formats
