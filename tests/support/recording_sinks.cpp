/*
 * Keeps a sink's bytes in the test's SinkRecord, whose settings also decide when a write fails or
 * requests an interrupt. A write stores what fits, copies that to the in-memory file if one is
 * open, and only then throws or requests the interrupt. Commit and destruction only set flags.
 */
#include "support/recording_sinks.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "system/file_error.h"
#include "system/interrupts.h"

namespace orbiform::testing {

RecordingSink::RecordingSink(SinkRecord& record) : m_record(record) {
  m_record.created = true;
  // Read only here, so the test must set readable before it builds the sink.
  if (m_record.readable) {
    m_readBack.reset(::memfd_create("read back", MFD_CLOEXEC));
    if (!m_readBack.isOpen()) {
      throw std::runtime_error("no file in memory to read back from");
    }
  }
}

Descriptor RecordingSink::reader() const {
  // The duplicate shares its file offset with m_readBack: a seek or plain read through one moves
  // both.
  return m_readBack.isOpen() ? Descriptor(::fcntl(m_readBack.get(), F_DUPFD_CLOEXEC, 0))
                             : Descriptor();
}

RecordingSink::~RecordingSink() {
  m_record.destroyed = true;
}

void RecordingSink::rewrite(std::uint64_t offset, std::span<const char> bytes) {
  if (!m_record.rewritable || offset + bytes.size() > m_record.bytes.size()) {
    throw std::logic_error("a rewrite where the sink cannot take one");
  }
  // Equal lengths keep the total size, and so the room left before failAfter, unchanged.
  m_record.bytes.replace(static_cast<std::size_t>(offset), bytes.size(), bytes.data(),
                         bytes.size());
}

void RecordingSink::write(std::span<const char> bytes) {
  if (std::find(m_record.writingThreads.begin(), m_record.writingThreads.end(),
                std::this_thread::get_id()) == m_record.writingThreads.end()) {
    m_record.writingThreads.push_back(std::this_thread::get_id());
  }
  // The min stops the unsigned subtraction wrapping. With failAfter 10 and 8 bytes held, a write
  // of 5 has room for 2, keeps 2 and throws.
  const std::size_t room = m_record.failAfter - std::min(m_record.failAfter, m_record.bytes.size());
  const std::size_t accepted = std::min(room, bytes.size());
  m_record.bytes.append(bytes.data(), accepted);
  m_record.writes.emplace_back(bytes.data(), accepted);
  if (m_readBack.isOpen()) {
    std::string copy(bytes.data(), accepted);
    if (m_record.alterReadBack) {
      m_record.alterReadBack(copy);
    }
    if (writeAll(m_readBack.get(), copy) != 0) {
      throw std::runtime_error("the file in memory to read back from took no more");
    }
  }
  if (accepted < bytes.size()) {
    throw FileError::fromErrno("Cannot write", "DAZAZOVO.WLD", ENOSPC);
  }
  if (m_record.bytes.size() >= m_record.interruptAfter) {
    requestInterrupt(SIGTERM);
  }
}

void RecordingSink::commit() {
  m_record.committed = true;
}

}  // namespace orbiform::testing
