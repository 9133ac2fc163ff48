#include "support/recording_sinks.h"

#include <algorithm>
#include <cerrno>

#include "system/file_error.h"

namespace orbiform::testing {

StringSink::~StringSink() {
  m_record.destroyed = true;
}

void StringSink::write(std::span<const char> bytes) {
  m_record.bytes.append(bytes.data(), bytes.size());
  m_record.writes.emplace_back(bytes.data(), bytes.size());
}

void StringSink::commit() {
  m_record.committed = true;
}

FailingSink::~FailingSink() {
  m_record.destroyed = true;
}

void FailingSink::write(std::span<const char> bytes) {
  const std::size_t room = m_byteLimit - std::min(m_byteLimit, m_record.bytes.size());
  const std::size_t accepted = std::min(room, bytes.size());
  m_record.bytes.append(bytes.data(), accepted);
  m_record.writes.emplace_back(bytes.data(), accepted);
  if (accepted < bytes.size()) {
    throw FileError::fromErrno("Cannot write", "DAZAZOVO.WLD", ENOSPC);
  }
}

void FailingSink::commit() {
  m_record.committed = true;
}

}  // namespace orbiform::testing
