#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "system/byte_sink.h"
#include "system/byte_source.h"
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

// Bytes into a spill file, which nothing commits.
class SpillSink final : public ByteSink {
 public:
  explicit SpillSink(SpillFile& file) : m_file(file) {}
  void write(std::span<const char> bytes) override { m_file.append(bytes); }
  void commit() override {}

 private:
  SpillFile& m_file;
};

// A spill file read from its start, as often as asked.
class SpillSource final : public RereadableSource {
 public:
  explicit SpillSource(const SpillFile& file) : m_file(file) {}
  std::size_t read(std::span<char> bytes) override;
  void rewind() override { m_at = 0; }
  bool canRewind() const override { return true; }
  std::optional<std::uint64_t> knownSize() const override { return m_file.size(); }

 private:
  const SpillFile& m_file;
  std::uint64_t m_at = 0;
};

}  // namespace orbiform
