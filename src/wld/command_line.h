#pragma once

#include <span>

#include "system/option_reader.h"

namespace orbiform::wld {

// The words before a command (wld's own options), and each command's.
enum class Command { none, check, convert };

enum OptionCode : int {
  helpCode = 256,
  versionCode,
  jsonCode,
  normalsCode,
  binaryCode,
  upCode,
  toCode,
  trianglesCode,
  fromCode,
};

// The options a command takes, by their long names.
std::span<const KnownOption> optionsOf(Command command);

}  // namespace orbiform::wld
