#pragma once

#include "formats/format_table.h"
#include "system/byte_source.h"
#include "wld/check/check.h"

namespace orbiform::wld {

// Judges a file of a mesh format as the world file it converts to, which is set aside in a
// temporary file of the check's folders: the facing in the format's own turn (counter-clockwise
// seen from outside), each fault told by its polygon's number, counted from 1 as the world
// file counts them. Throws what convert() throws for a file that is not what its format says
// or changes while it is read, and FileError as checkWorldFile does.
CheckReport checkMesh(RereadableSource& input, formats::Format format,
                      const CheckOptions& options = {});

}  // namespace orbiform::wld
