#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orbiform {

// Where a reader's bytes come from. read returns how many bytes it put into `bytes` (0 only
// at the end) or throws FileError.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(std::span<char> bytes) = 0;
  // From now on a read that waits for bytes (from a pipe, a FIFO, a device) also ends once
  // `fd` can be read, by throwing Interrupted: the reader's owner no longer wants them. -1:
  // no longer. A source whose reads never wait ignores it.
  virtual void wakeReadsOn(int fd) { static_cast<void>(fd); }
};

// A source that can start again at its first byte, for work that needs more than one pass.
class RereadableSource : public ByteSource {
 public:
  // Throws FileError when the bytes cannot be had again.
  virtual void rewind() = 0;
  virtual bool canRewind() const = 0;
  // The size from the first byte to the end, when it is known without reading.
  virtual std::optional<std::uint64_t> knownSize() const { return std::nullopt; }
};

}  // namespace orbiform
