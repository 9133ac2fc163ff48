#pragma once

#include <optional>
#include <span>
#include <string>

#include "formats/format_table.h"

namespace orbiform::formats {

// The writer's options a command line may name, in the order their refusals are judged.
enum class WriterOption { up, normals, binary, uv, image };

// Why the options named do not go with writing `output` (from `input`, a file of another
// format, where there is one): "--binary is for .ply output"; none when they do. Both
// programs' sentence, from the rows alone.
std::optional<std::string> optionRefusal(Format output, std::span<const WriterOption> named,
                                         std::optional<Format> input = std::nullopt);

}  // namespace orbiform::formats
