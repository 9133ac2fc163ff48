#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "system/byte_sink.h"

namespace orbiform::testing {

// What a recording sink saw, and where it is to fail. It lives in the test, so it outlasts
// the sink that a writer owns and destroys.
struct SinkRecord {
  static constexpr std::size_t never = static_cast<std::size_t>(-1);

  // A disk that fills up: the first failAfter bytes are kept, and a write that goes past them
  // keeps the part that fitted, as a real file would, then throws "Cannot write DAZAZOVO.WLD:
  // No space left on device".
  std::size_t failAfter = never;
  // A signal that comes once this many bytes have gone through (SIGTERM, recorded as the
  // signal handlers would).
  std::size_t interruptAfter = never;
  // A file being made, whose bytes can be written again (canRewrite), rather than a pipe.
  bool rewritable = false;
  // A device or a pipe, written from the run's thread only (writesInPlace).
  bool inPlace = false;
  // A file being made whose bytes can be read back (reader): each write goes on into a file
  // in memory as well, changed by alterReadBack where it is set, so that what is read back
  // may differ from what was written.
  bool readable = false;
  std::function<void(std::string& bytes)> alterReadBack;

  std::string bytes;                // everything accepted, in order
  std::vector<std::string> writes;  // each write call's bytes, as the sink got them
  bool created = false;
  bool committed = false;
  bool destroyed = false;
  std::vector<std::thread::id> writingThreads;  // each thread that wrote, once, in order
};

// Collects the bytes in memory and records the commit, failing and interrupting as told.
class RecordingSink final : public ByteSink {
 public:
  explicit RecordingSink(SinkRecord& record);
  ~RecordingSink() override;
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  void write(std::span<const char> bytes) override;
  bool canRewrite() const override { return m_record.rewritable; }
  bool writesInPlace() const override { return m_record.inPlace; }
  void rewrite(std::uint64_t offset, std::span<const char> bytes) override;
  Descriptor reader() const override;
  void commit() override;

 private:
  SinkRecord& m_record;
  Descriptor m_readBack;
};

}  // namespace orbiform::testing
