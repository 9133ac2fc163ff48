#pragma once

#include <cstdint>

#include "system/interrupts.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::formats {

// How often a pass over a world file says how far it has come, in lines.
inline constexpr std::uint64_t progressEvery = std::uint64_t{1} << 16;

// Hands every record of the reader to take(record) in file order, the end record last, and
// calls tick(line) every progressEvery lines before the record of that line, where an
// interrupt that has come is thrown as Interrupted.
template <typename Tick, typename Take>
void forEachRecord(WorldFileReader& reader, Tick&& tick, Take&& take) {
  for (;;) {
    const WorldFileRecord& record = reader.next();
    if (record.line % progressEvery == 0) {
      throwIfInterrupted();
      tick(record.line);
    }
    take(record);
    if (record.kind == WorldFileRecord::Kind::end) {
      return;
    }
  }
}

}  // namespace orbiform::formats
