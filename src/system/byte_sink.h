#pragma once

#include <cstdint>
#include <span>

#include "system/descriptor.h"

namespace orbiform {

// Where the world file's bytes go. Every call either succeeds whole or throws FileError.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Before any write: the file will take at least `bytes`. A sink that can tell at once that
  // they cannot fit throws, so that a long run is not wasted; the others ignore it.
  virtual void expectAtLeast(std::uint64_t /*bytes*/) {}
  virtual void write(std::span<const char> bytes) = 0;
  // Whether bytes already written can be written again where they are (a file being made,
  // not a pipe): a writer may then put a placeholder first and the real bytes at the end.
  virtual bool canRewrite() const { return false; }
  // Writes `bytes` over the ones written at `offset`; only where canRewrite says so.
  virtual void rewrite(std::uint64_t /*offset*/, std::span<const char> /*bytes*/) {}
  // Makes everything written durable and visible under the sink's name.
  virtual void commit() = 0;
  // True when the bytes go straight into what holds the name (a device, a pipe): a write may
  // then block for as long as the reader takes, and only the run's thread may make it, where
  // an interrupt breaks the wait off.
  virtual bool writesInPlace() const { return false; }
  // A descriptor of its own that reads back, from any thread, the bytes written so far where
  // they stand (a regular file being made through the page cache); none elsewhere. It stays
  // valid whatever becomes of the sink.
  virtual Descriptor reader() const { return {}; }
};

}  // namespace orbiform
