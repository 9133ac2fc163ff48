#pragma once

#include <string>

#include "system/descriptor.h"

namespace orbiform {

// A file in `folder`, for reading and writing, that no other process can open and that
// nothing is left of, whatever ends the process: unnamed where the file system allows,
// otherwise made under a unique name (`prefix` and six characters) and removed at once. Not
// open, with errno set, where neither can be made.
Descriptor makePrivateTemporary(const std::string& folder, const char* prefix);

// The folder for temporary files: TMPDIR when set, else /tmp.
std::string temporaryFolder();

}  // namespace orbiform
