#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "formats/format_table.h"
#include "mesh/sphere_settings.h"
#include "system/worker_thread.h"

namespace orbiform {

// How many faces of the file have no area (hasNoArea, the rule wld check judges by): the
// polygons as the row holds them, whole or as the fans of their triangles, at the positions it
// stores. A pass of the polygons alone, each ring's corners worked out once and judged in
// integers where their whole values allow (hasNoWholeArea), else by hasNoArea; `stop`,
// when set, breaks it off (the count is then of no use). Throws Interrupted when an interrupt
// comes, on the run's thread.
std::uint64_t facesWithoutArea(const SphereSettings& settings, const formats::FormatRow& row,
                               const std::atomic<bool>* stop = nullptr);

// The same count, made beside the passes on a thread of its own where the run has workers,
// so that it adds nothing to the run's time; else (or where no thread starts) on the run's
// thread when the result is asked for. Destroyed first, it breaks the count off.
class FacesWithoutAreaCount {
 public:
  FacesWithoutAreaCount(const SphereSettings& settings, const formats::FormatRow& row,
                        bool besideThePasses);
  ~FacesWithoutAreaCount();
  FacesWithoutAreaCount(const FacesWithoutAreaCount&) = delete;
  FacesWithoutAreaCount& operator=(const FacesWithoutAreaCount&) = delete;

  // Waits for the count, answering interrupts meanwhile (Interrupted).
  std::uint64_t result();

 private:
  SphereSettings m_settings;
  const formats::FormatRow& m_row;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::condition_variable m_done;
  std::optional<std::uint64_t> m_result;  // under m_mutex
  std::unique_ptr<WorkerThread> m_thread;
};

}  // namespace orbiform
