#pragma once

#include <span>

namespace orbiform {

// Where the world file's bytes go. Every call either succeeds whole or throws FileError.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::span<const char> bytes) = 0;
  // Makes everything written durable and visible under the sink's name.
  virtual void commit() = 0;
};

}  // namespace orbiform
