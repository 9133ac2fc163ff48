#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "system/byte_source.h"
#include "system/descriptor.h"

namespace orbiform {

// A file read from its start, that can be read again from its start. "-" is standard input.
// A regular file is read again directly; anything else (a pipe, a FIFO, a process
// substitution, a device) from a private temporary copy made while it is read, when asked
// for one. An interrupt ends a blocked open or read with Interrupted.
class InputFile final : public RereadableSource {
 public:
  enum class Rereading { notNeeded, needed };

  // Throws FileError ("Cannot open NAME: reason").
  static std::unique_ptr<InputFile> open(const std::string& name,
                                         Rereading rereading = Rereading::needed);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t read(std::span<char> bytes) override;  // "Cannot read NAME: reason"
  void wakeReadsOn(int fd) override { m_wakeFd = fd; }
  // Starts again at the first byte. Throws FileError when the file cannot be read again.
  void rewind() override;
  // False for a pipe or terminal without a copy: such input can be read only once.
  bool canRewind() const override { return m_seekable || m_copy.isOpen(); }
  // A regular file's size from where reading began, or a finished copy's.
  std::optional<std::uint64_t> knownSize() const override;
  const std::string& name() const { return m_name; }

 private:
  // Reads fd, which `owned` holds unless it is standard input.
  InputFile(std::string name, Descriptor owned, int fd);

  std::string m_name;
  Descriptor m_owned;
  int m_fd = -1;
  bool m_seekable = false;
  long long m_start = 0;  // where a seekable standard input began
  Descriptor m_copy;      // the copy of standard input, while it is being made or read
  bool m_readingCopy = false;
  int m_wakeFd = -1;
};

}  // namespace orbiform
