/*
 * Hands written bytes to an inner sink through a ring of slots that the caller fills and a worker
 * thread empties. One mutex guards the ring's counters and the flags, while the copying and the
 * inner write run unlocked. A failure ends the worker and stays in m_failure, where the caller's
 * next wait finds it and rethrows. commit drains before it stops the thread, because stopping
 * discards the queue.
 */
#include "system/background_sink.h"

#include <cstring>
#include <utility>

namespace orbiform {
namespace {

// The thread only calls write and its writeback hints: a small stack is plenty.
constexpr std::size_t threadStackSize = std::size_t{64} << 10;

}  // namespace

BackgroundSink::BackgroundSink() = default;

std::unique_ptr<ByteSink> BackgroundSink::open(const SinkOpener& openInner,
                                               ThreadStarter startThread) {
  std::unique_ptr<BackgroundSink> sink(new BackgroundSink());
  BackgroundSink* self = sink.get();
  // The thread may run before m_inner is set: it touches m_inner only once m_queued is above zero,
  // which takes a write after open has returned.
  sink->m_thread = WorkerThread::start([self] { self->passOn(); }, threadStackSize, startThread);
  if (!sink->m_thread) {
    return openInner();
  }
  sink->m_inner = openInner();
  return sink;
}

BackgroundSink::~BackgroundSink() {
  stopThread();
}

void BackgroundSink::passOn() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stopping || m_queued > 0; });
    if (m_stopping) {
      return;
    }
    const Slot& slot = m_slots[m_first];
    // The slot stays counted in m_queued during the unlocked write, so the caller cannot refill
    // it.
    lock.unlock();
    try {
      m_inner->write({slot.bytes.get(), slot.size});
    } catch (...) {
      // The inner sink is not used again; the caller's thread raises the error.
      lock.lock();
      m_failure = std::current_exception();
      m_queued = 0;
      m_changed.notify_all();
      return;
    }
    lock.lock();
    m_first = (m_first + 1) % slotCount;
    --m_queued;
    m_changed.notify_all();
  }
}

void BackgroundSink::write(std::span<const char> bytes) {
  while (!bytes.empty()) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_failure || m_queued < slotCount; });
    rethrowFailure();
    // With m_first 3 and m_queued 2 this is slot (3 + 2) % 4 = 1; if the thread finishes a slot
    // meanwhile, 0 and 1 still give slot 1.
    Slot& slot = m_slots[(m_first + m_queued) % slotCount];
    lock.unlock();
    // Only this thread fills a free slot: the other one takes it once it is queued.
    if (!slot.bytes) {
      slot.bytes = std::make_unique_for_overwrite<char[]>(slotSize);
    }
    slot.size = std::min(bytes.size(), slotSize);
    std::memcpy(slot.bytes.get(), bytes.data(), slot.size);
    bytes = bytes.subspan(slot.size);
    lock.lock();
    ++m_queued;
    m_changed.notify_all();
  }
}

void BackgroundSink::expectAtLeast(std::uint64_t bytes) {
  drain();
  m_inner->expectAtLeast(bytes);
}

void BackgroundSink::commit() {
  drain();
  stopThread();
  m_inner->commit();
}

void BackgroundSink::drain() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_failure || m_queued == 0; });
  rethrowFailure();
}

void BackgroundSink::stopThread() noexcept {
  if (!m_thread) {
    return;
  }
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_queued = 0;
  }
  m_changed.notify_all();
  m_thread.reset();
}

void BackgroundSink::rethrowFailure() {
  if (m_failure) {
    std::rethrow_exception(m_failure);
  }
}

}  // namespace orbiform
