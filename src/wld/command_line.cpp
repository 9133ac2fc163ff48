#include "wld/command_line.h"

#include <array>

namespace orbiform::wld {

namespace {

constexpr KnownOption helpOption{"help", false, helpCode, 'h'};
constexpr KnownOption versionOption{"version", false, versionCode, 'V'};
constexpr KnownOption fromOption{"from", true, fromCode};
constexpr std::array<KnownOption, 2> programOptions{{helpOption, versionOption}};
constexpr std::array<KnownOption, 4> checkOptions{
    {{"json", false, jsonCode}, fromOption, helpOption, versionOption}};
constexpr std::array<KnownOption, 8> convertOptions{{{"normals", false, normalsCode},
                                                     {"binary", false, binaryCode},
                                                     {"triangles", false, trianglesCode},
                                                     {"up", true, upCode},
                                                     {"to", true, toCode},
                                                     fromOption,
                                                     helpOption,
                                                     versionOption}};

}  // namespace

std::span<const KnownOption> optionsOf(Command command) {
  switch (command) {
    case Command::check:
      return checkOptions;
    case Command::convert:
      return convertOptions;
    case Command::none:
      break;
  }
  return programOptions;
}

}  // namespace orbiform::wld
