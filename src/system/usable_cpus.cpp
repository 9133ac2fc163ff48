/*
 * Counts the bits of the calling thread's affinity mask, falling back to 1 on failure.
 */
#include "system/usable_cpus.h"

#include <sched.h>

namespace orbiform {

unsigned usableCpuCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof(cpus), &cpus) != 0) {
    return 1;
  }
  const int count = CPU_COUNT(&cpus);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace orbiform
