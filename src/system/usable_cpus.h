#pragma once

namespace orbiform {

// How many CPUs this process may run on (its affinity, not the machine's count); 1 where that
// cannot be learnt.
unsigned usableCpuCount();

}  // namespace orbiform
