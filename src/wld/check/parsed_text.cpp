/*
 * Parses a world file into batches of records and hands them to forEach one batch at a time,
 * through a ring of slots shared by a reading thread and the caller. m_filled counts the slots
 * finished and m_consumed those given back, both guarded by m_mutex; a slot is the thread's until
 * the first count passes it, then the caller's until the second does. Without a thread,
 * nextBatch() refills slot 0 itself. A failure travels inside its batch and is rethrown to the
 * caller by nextBatch().
 */
#include "wld/check/parsed_text.h"

#include <sys/eventfd.h>

#include "system/interrupts.h"

namespace orbiform::wld {
namespace {

constexpr std::size_t batchItems = 8192;
constexpr std::size_t batchCorners = 65536;
constexpr std::size_t readerStack = std::size_t{1} << 20;

void signal(const Descriptor& event) {
  ::eventfd_write(event.get(), 1);
}

}  // namespace

// Falls back to reading on the caller's thread when either event descriptor or the thread itself
// cannot be had, so m_thread alone tells the other methods which way is in use.
ParsedText::ParsedText(ByteSource& source, bool ownThread) : m_source(source) {
  if (ownThread) {
    m_filledEvent.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_stopEvent.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  }
  if (m_filledEvent.get() >= 0 && m_stopEvent.get() >= 0) {
    m_source.wakeReadsOn(m_stopEvent.get());
    m_thread = WorkerThread::start([this] { readAll(); }, readerStack);
    if (!m_thread) {
      m_source.wakeReadsOn(-1);
    }
  }
  if (!m_thread) {
    m_reader = std::make_unique<WorldFileReader>(m_source);
  }
}

ParsedText::~ParsedText() {
  if (!m_thread) {
    return;
  }
  {
    const std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  // The notification reaches a thread waiting for a free slot, the event one waiting for the
  // source's bytes; it may be in either.
  signal(m_stopEvent);
  m_thread.reset();
  m_source.wakeReadsOn(-1);
}

bool ParsedText::fill(WorldFileReader& reader, Batch& batch) {
  batch.items.clear();
  batch.corners.clear();
  batch.error = nullptr;
  try {
    // The limits are looked at before each record, so the last polygon may carry a batch past
    // batchCorners.
    while (batch.items.size() < batchItems && batch.corners.size() < batchCorners) {
      const WorldFileRecord& record = reader.next();
      const bool counted = record.kind == WorldFileRecord::Kind::vertexCount ||
                           record.kind == WorldFileRecord::Kind::polygonCount;
      // Corners are kept as an offset and a length, since a pointer would dangle when
      // batch.corners grows.
      batch.items.push_back({record.kind, record.line, counted ? record.count : record.index,
                             record.vertex, batch.corners.size(), record.corners.size()});
      batch.corners.insert(batch.corners.end(), record.corners.begin(), record.corners.end());
      if (record.kind == WorldFileRecord::Kind::end) {
        batch.lineFeedOnlyLines = reader.lineFeedOnlyLines();
        batch.firstLineFeedOnlyLine = reader.firstLineFeedOnlyLine();
        return false;
      }
    }
  } catch (...) {
    batch.error = std::current_exception();
    return false;
  }
  return true;
}

void ParsedText::readAll() {
  std::unique_ptr<WorldFileReader> reader;
  try {
    reader = std::make_unique<WorldFileReader>(m_source);
  } catch (...) {
    const std::lock_guard lock(m_mutex);
    m_batches[0].items.clear();
    m_batches[0].error = std::current_exception();
    m_filled = 1;
    signal(m_filledEvent);
    return;
  }
  for (;;) {
    Batch* batch;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [&] { return m_stop || m_filled - m_consumed < batches; });
      if (m_stop) {
        return;
      }
      batch = &m_batches[m_filled % batches];
    }
    // Filled without the lock, so the caller can take finished batches meanwhile; the slot is not
    // yet counted in m_filled.
    const bool more = fill(*reader, *batch);
    {
      const std::lock_guard lock(m_mutex);
      ++m_filled;
    }
    signal(m_filledEvent);
    if (!more) {
      return;
    }
  }
}

const ParsedText::Batch& ParsedText::nextBatch() {
  throwIfInterrupted();
  if (!m_thread) {
    Batch& batch = m_batches[0];
    fill(*m_reader, batch);
    if (batch.error) {
      std::rethrow_exception(batch.error);
    }
    return batch;
  }
  std::unique_lock lock(m_mutex);
  while (m_filled == m_consumed) {
    // Not on the condition variable, where a signal wakes no one.
    lock.unlock();
    waitForInput(m_filledEvent.get());
    // Resets the event, which may be left over from a batch already taken; hence the loop looks at
    // the counts again.
    eventfd_t events = 0;
    ::eventfd_read(m_filledEvent.get(), &events);
    lock.lock();
  }
  const Batch& batch = m_batches[m_consumed % batches];
  if (batch.error) {
    std::rethrow_exception(batch.error);
  }
  return batch;
}

void ParsedText::doneWith() {
  if (!m_thread) {
    return;
  }
  {
    const std::lock_guard lock(m_mutex);
    ++m_consumed;
  }
  m_changed.notify_all();
}

}  // namespace orbiform::wld
