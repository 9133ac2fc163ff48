#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "system/spill_file.h"

namespace orbiform {

// Several append-only byte streams in one temporary file: each stream fills a buffer of its
// own, written to the end of the file as a block when full, so memory stays at one block a
// stream while the file holds any amount.
class SpillStreams {
 public:
  SpillStreams(SpillFile file, std::size_t streams, std::size_t blockBytes);

  void append(std::size_t stream, const void* bytes, std::size_t size) {
    Stream& s = m_streams[stream];
    const char* at = static_cast<const char*>(bytes);
    if (s.buffer.size() + size <= m_blockBytes) {
      s.buffer.insert(s.buffer.end(), at, at + size);
      s.bytes += size;
      return;
    }
    appendSlowly(s, at, size);
  }
  // Writes what the buffers hold and gives their memory back. Nothing is appended after.
  void finish();
  std::uint64_t bytes(std::size_t stream) const { return m_streams[stream].bytes; }
  std::size_t streams() const { return m_streams.size(); }

  // Reads one stream from its start, in order.
  class Reader {
   public:
    // Up to out.size() bytes; fewer only at the stream's end.
    std::size_t read(std::span<char> out);

   private:
    friend class SpillStreams;
    Reader(const SpillStreams& owner, std::size_t stream) : m_owner(owner), m_stream(stream) {}
    const SpillStreams& m_owner;
    std::size_t m_stream;
    std::size_t m_block = 0;
    std::uint64_t m_inBlock = 0;
  };
  Reader read(std::size_t stream) const { return Reader(*this, stream); }

 private:
  struct Block {
    std::uint64_t offset;
    std::uint64_t size;
  };
  struct Stream {
    std::vector<char> buffer;
    std::vector<Block> blocks;
    std::uint64_t bytes = 0;
  };
  void appendSlowly(Stream& stream, const char* bytes, std::size_t size);
  void flush(Stream& stream);

  SpillFile m_file;
  std::size_t m_blockBytes;
  std::vector<Stream> m_streams;
};

}  // namespace orbiform
