#pragma once

#include <stdexcept>

namespace orbiform::formats {

// A mesh that the chosen format cannot hold.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace orbiform::formats
