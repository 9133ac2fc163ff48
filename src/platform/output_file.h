#pragma once

#include <memory>
#include <string>

#include "platform/byte_sink.h"

namespace orbiform {

// A file in the current directory that appears under its name only when committed: the bytes
// go to an unnamed (or uniquely named) temporary file beside it, which commit flushes, syncs
// and renames over the name, then syncs the directory. Destroyed uncommitted, it leaves the
// directory exactly as it was.
class OutputFile final : public ByteSink {
 public:
  // Throws FileError ("Cannot create NAME: reason").
  static std::unique_ptr<OutputFile> create(const std::string& name);
  ~OutputFile() override;

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::span<const char> bytes) override;  // "Cannot write NAME: reason"
  void commit() override;                            // "Cannot save NAME: reason"

  int descriptor() const { return m_fd; }

 private:
  OutputFile(std::string name, int fd, std::string tempName);

  std::string m_name;
  int m_fd = -1;
  std::string m_tempName;  // empty while the temporary file has no name
  bool m_committed = false;
};

}  // namespace orbiform
