/*
 * Reads and writes whole files for the tests, in binary mode both ways so that no byte is
 * translated, and turns a failed stream into a std::runtime_error naming the path.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orbiform::testing {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

fs::path goldenPath(std::string_view name) {
  // An absolute `name` would replace the golden folder altogether, as operator/ does.
  return fs::path(ORBIFORM_GOLDEN_DIR) / name;
}

}  // namespace orbiform::testing
