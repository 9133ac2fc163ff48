#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "system/byte_source.h"
#include "system/descriptor.h"
#include "system/worker_thread.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::wld {

// The records of a world file, read on a thread of their own a few batches ahead of their
// user where a second CPU may be used, so parsing the text and judging it overlap; otherwise
// read batch by batch on the caller's thread. Either way the records come in file order, and
// what the reader throws is thrown to the caller in place of the batch where the text failed
// (so the records just before the fault may never be handed on: a fault ends the work).
// An interrupt ends the wait for a batch, and each batch begins with a look for one: either
// throws Interrupted.
class ParsedText {
 public:
  ParsedText(ByteSource& source, bool ownThread);
  // Stops the reading thread, wherever it is, a wait for the source's bytes too.
  ~ParsedText();
  ParsedText(const ParsedText&) = delete;
  ParsedText& operator=(const ParsedText&) = delete;

  // Hands every record to take(record) in file order, the end record last.
  template <typename Take>
  void forEach(Take&& take) {
    WorldFileRecord record;
    for (;;) {
      const Batch& batch = nextBatch();
      for (const Item& item : batch.items) {
        record.kind = item.kind;
        record.line = item.line;
        record.count = item.number;
        record.index = item.number;
        record.vertex = item.vertex;
        record.corners = {batch.corners.data() + item.firstCorner, item.corners};
        if (item.kind == WorldFileRecord::Kind::end) {
          m_lineFeedOnlyLines = batch.lineFeedOnlyLines;
          m_firstLineFeedOnlyLine = batch.firstLineFeedOnlyLine;
          take(record);
          doneWith();
          return;
        }
        take(record);
      }
      doneWith();
    }
  }

  // Known when the end record is handed on.
  std::uint64_t lineFeedOnlyLines() const { return m_lineFeedOnlyLines; }
  std::uint64_t firstLineFeedOnlyLine() const { return m_firstLineFeedOnlyLine; }

 private:
  struct Item {
    WorldFileRecord::Kind kind;
    std::uint64_t line;
    std::uint64_t number;  // a count line's value, or a vertex's or polygon's index
    Vertex vertex;
    std::size_t firstCorner;
    std::size_t corners;
  };
  struct Batch {
    std::vector<Item> items;
    std::vector<std::uint64_t> corners;
    std::exception_ptr error;
    std::uint64_t lineFeedOnlyLines = 0;
    std::uint64_t firstLineFeedOnlyLine = 0;
  };
  static constexpr std::size_t batches = 3;

  // Fills `batch` with the next records; false once the end record or an error is in it.
  bool fill(WorldFileReader& reader, Batch& batch);
  void readAll();
  const Batch& nextBatch();
  void doneWith();

  ByteSource& m_source;
  std::unique_ptr<WorldFileReader> m_reader;  // without a thread of its own
  Batch m_batches[batches];
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_filled = 0;    // batches filled, in all
  std::size_t m_consumed = 0;  // batches handed back, in all
  bool m_stop = false;
  // Readable once a batch is filled (for the caller's wait, which a signal can end), and once
  // the reading must stop (for the thread's wait for bytes).
  Descriptor m_filledEvent;
  Descriptor m_stopEvent;
  std::unique_ptr<WorkerThread> m_thread;
  std::uint64_t m_lineFeedOnlyLines = 0;
  std::uint64_t m_firstLineFeedOnlyLine = 0;
};

}  // namespace orbiform::wld
