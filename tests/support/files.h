#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orbiform::testing {

// A file's bytes, as they are; throws when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Writes the bytes over the file, made as needed; throws when they cannot be written.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// A golden file of tests/golden/.
std::filesystem::path goldenPath(std::string_view name);

}  // namespace orbiform::testing
