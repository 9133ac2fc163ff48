#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "system/byte_sink.h"

namespace orbiform {

// A file that appears under its name only when committed: the bytes go to an unnamed (or
// uniquely named) temporary file in the same directory, which commit flushes, syncs and
// renames over the name, then syncs the directory. Destroyed uncommitted, it leaves the
// directory exactly as it was.
class OutputFile final : public ByteSink {
 public:
  // How the temporary file is made. The unnamed kind falls back to the named one on file
  // systems without unnamed files; asking for the named kind lets tests reach that path.
  enum class TemporaryKind { unnamedWhereSupported, named };

  // Throws FileError ("Cannot create NAME: reason").
  static std::unique_ptr<OutputFile> create(
      const std::string& name, TemporaryKind kind = TemporaryKind::unnamedWhereSupported);
  ~OutputFile() override;

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::span<const char> bytes) override;  // "Cannot write NAME: reason"
  // Nothing may be written afterwards, whether it succeeds or throws.
  void commit() override;  // "Cannot save NAME: reason"

 private:
  OutputFile(std::string name, int fd, std::string tempName);

  // Gives the unnamed temporary file a unique hidden name beside the target.
  void linkUnnamed();
  // Starts the disk on what was written since the last start, and waits for what lies far
  // enough behind, so that dirty pages stay few and the commit's sync has little left.
  void pushWriteback();
  // Closes the descriptor and removes the temporary name, if still there.
  void discard() noexcept;
  [[noreturn]] void failSave(int error);

  std::string m_name;
  int m_fd = -1;
  std::string m_tempName;  // empty while the temporary file has no name
  bool m_committed = false;
  off_t m_written = 0;           // bytes written so far
  off_t m_writebackStarted = 0;  // bytes the disk has been asked to write
  off_t m_writebackWaited = 0;   // bytes the disk has been waited for
};

}  // namespace orbiform
