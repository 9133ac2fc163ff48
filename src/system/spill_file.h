#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/descriptor.h"

namespace orbiform {

// A private temporary file for work that does not fit in memory: unnamed where the file
// system allows (otherwise named and removed at once), so no other process can open it and
// nothing is left behind, whatever ends the process. Its bytes are written at the end and read
// back at any offset.
class SpillFile {
 public:
  // In the first of `folders` where one can be made. Throws FileError naming the last folder
  // tried.
  static SpillFile create(const std::vector<std::string>& folders);

  // Throws FileError ("Cannot write the temporary file in FOLDER: reason").
  void append(std::span<const char> bytes);
  // Exactly bytes.size() bytes from `offset`, which must lie within what was written.
  void readAt(std::uint64_t offset, std::span<char> bytes) const;
  std::uint64_t size() const { return m_size; }

 private:
  SpillFile(Descriptor file, std::string folder)
      : m_file(std::move(file)), m_folder(std::move(folder)) {}

  Descriptor m_file;
  std::string m_folder;
  std::uint64_t m_size = 0;
};

}  // namespace orbiform
