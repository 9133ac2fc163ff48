/*
 * Spreads several byte streams over one spill file and reads each back in order. Bytes gather in a
 * stream's buffer, flush moves them to the file's end and records where, and Reader follows those
 * records. It sees flushed blocks only, so finish comes before reading.
 */
#include "system/spill_streams.h"

#include <algorithm>
#include <utility>

namespace orbiform {

SpillStreams::SpillStreams(SpillFile file, std::size_t streams, std::size_t blockBytes)
    : m_file(std::move(file)), m_blockBytes(std::max<std::size_t>(blockBytes, 64)) {
  m_streams.resize(streams);
}

void SpillStreams::appendSlowly(Stream& stream, const char* bytes, std::size_t size) {
  stream.bytes += size;
  if (stream.buffer.capacity() < m_blockBytes) {
    stream.buffer.reserve(m_blockBytes);
  }
  while (size > 0) {
    // append can leave the buffer exactly full: room is then 0, and the first pass only flushes.
    const std::size_t room = m_blockBytes - stream.buffer.size();
    const std::size_t take = std::min(room, size);
    stream.buffer.insert(stream.buffer.end(), bytes, bytes + take);
    bytes += take;
    size -= take;
    if (stream.buffer.size() == m_blockBytes) {
      flush(stream);
    }
  }
}

void SpillStreams::flush(Stream& stream) {
  if (stream.buffer.empty()) {
    return;
  }
  // Recorded before the append, while the file's size is still this block's offset.
  stream.blocks.push_back({m_file.size(), stream.buffer.size()});
  m_file.append(stream.buffer);
  stream.buffer.clear();
}

void SpillStreams::finish() {
  for (Stream& stream : m_streams) {
    flush(stream);
    std::vector<char>().swap(stream.buffer);
  }
}

std::size_t SpillStreams::Reader::read(std::span<char> out) {
  const std::vector<Block>& blocks = m_owner.m_streams[m_stream].blocks;
  std::size_t done = 0;
  while (done < out.size() && m_block < blocks.size()) {
    const Block& block = blocks[m_block];
    // Over blocks of 64 and 10 bytes, a read of 70 takes 64, then 6, and the next resumes at 6.
    const std::uint64_t take = std::min<std::uint64_t>(block.size - m_inBlock, out.size() - done);
    m_owner.m_file.readAt(block.offset + m_inBlock,
                          out.subspan(done, static_cast<std::size_t>(take)));
    done += static_cast<std::size_t>(take);
    m_inBlock += take;
    if (m_inBlock == block.size) {
      ++m_block;
      m_inBlock = 0;
    }
  }
  return done;
}

}  // namespace orbiform
