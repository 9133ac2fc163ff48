#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "system/byte_sink.h"

namespace orbiform::testing {

// What a recording sink saw. It lives in the test, so it outlasts the sink that a writer
// owns and destroys.
struct SinkRecord {
  std::string bytes;                // everything accepted, in order
  std::vector<std::string> writes;  // each write call's bytes, as the sink got them
  bool committed = false;
  bool destroyed = false;
};

// Collects the bytes in memory and records the commit.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(SinkRecord& record) : m_record(record) {}
  ~StringSink() override;

  void write(std::span<const char> bytes) override;
  void commit() override;

 private:
  SinkRecord& m_record;
};

// A disk that fills up: accepts the first byteLimit bytes, then every write that goes past
// them throws FileError "Cannot write DAZAZOVO.WLD: No space left on device" (keeping the
// part that fitted, as a real file would).
class FailingSink final : public ByteSink {
 public:
  FailingSink(SinkRecord& record, std::size_t byteLimit)
      : m_record(record), m_byteLimit(byteLimit) {}
  ~FailingSink() override;

  void write(std::span<const char> bytes) override;
  void commit() override;

 private:
  SinkRecord& m_record;
  std::size_t m_byteLimit;
};

}  // namespace orbiform::testing
