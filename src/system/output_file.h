#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "system/byte_sink.h"

namespace orbiform {

class WritebackPacer;

// A file that appears under its name only when committed: the bytes go to an unnamed (or
// uniquely named) temporary file in the same directory, which commit flushes, syncs and
// renames over the name, then syncs the directory. Destroyed uncommitted, it leaves the
// directory exactly as it was. A regular file it replaces keeps its permission bits, and its
// owner and group where the process may give them.
//
// A name held by anything else (a device, a FIFO, a symbolic link to one of them) is never
// replaced: the bytes are written into it in order, and what a failed file wrote there stays.
// "-" is standard output, written into the same way, as is a name that stands for one of the
// process's own descriptors (/dev/stdout, /dev/fd/N, a link to one of them).
class OutputFile final : public ByteSink {
 public:
  // The name that means standard output.
  static constexpr std::string_view standardOutput = "-";

  // How the temporary file is made. The unnamed kind falls back to the named one on file
  // systems without unnamed files; asking for the named kind lets tests reach that path.
  enum class TemporaryKind { unnamedWhereSupported, named };

  // Refuses at once what could only fail at the end: a directory that cannot be opened for
  // its sync, a name held by a directory or that the user may not replace. Opening a FIFO
  // waits for its reader; an interrupt ends the wait (Interrupted).
  // Throws FileError ("Cannot create NAME: reason").
  static std::unique_ptr<OutputFile> create(
      const std::string& name, TemporaryKind kind = TemporaryKind::unnamedWhereSupported);
  // Throws the FileError that create would surely meet, making nothing and waiting for no
  // reader: a folder that is missing or may not be written, a name held by a directory, a
  // device that cannot be opened for writing.
  static void check(const std::string& name);
  // Whether the name means standard output: "-", /dev/stdout or a link to it.
  static bool isStandardOutput(const std::string& name);
  // How messages name the file: "standard output" for "-", else the name itself.
  static std::string shownName(const std::string& name);
  ~OutputFile() override;

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // "Cannot write NAME: No space left on device (needs at least 61.2 GB, 20.4 GB free)"
  // where the file system's sizes bound what a file takes.
  void expectAtLeast(std::uint64_t bytes) override;
  void write(std::span<const char> bytes) override;  // "Cannot write NAME: reason"
  // The temporary file can be written again; what holds the name in place cannot.
  bool canRewrite() const override { return !m_inPlace; }
  void rewrite(std::uint64_t offset, std::span<const char> bytes) override;
  // Nothing may be written afterwards, whether it succeeds or throws. "Cannot save NAME:
  // reason" before the rename; once renamed, a failed directory sync says "NAME is in place
  // but may not survive a power cut: reason".
  void commit() override;

  // True when the bytes go straight into what holds the name (a device, a pipe): a write may
  // then block for as long as the reader takes.
  bool writesInPlace() const override { return m_inPlace; }

 private:
  OutputFile(std::string name, int directoryFd);

  // The file that takes the bytes in place: fd is a device, FIFO or standard output.
  static std::unique_ptr<OutputFile> inPlace(std::string shown, int fd);
  // Gives the temporary file the permission bits, owner and group of the one it replaces.
  void keepAttributesOf(const struct stat& replaced) const;

  // Gives the unnamed temporary file a unique hidden name beside the target.
  void linkUnnamed();
  // Starts the disk on what was written since the last start, and waits for what lies far
  // enough behind, so that dirty pages stay few and the commit's sync has little left: on the
  // pacer's thread where it could start, else here. Any error the writeback reports fails the
  // file.
  void pushWriteback();
  void syncRange(off_t from, off_t until, unsigned int flags);
  // Syncs what the device can sync and closes it: nothing to name.
  void commitInPlace();
  // Closes the descriptor and removes the temporary name, if still there.
  void discard() noexcept;
  [[noreturn]] void failSave(int error);

  std::string m_name;
  int m_directoryFd = -1;  // opened first: the rename is made durable through it
  int m_fd = -1;
  std::string m_tempName;  // empty while the temporary file has no name
  bool m_committed = false;
  bool m_inPlace = false;        // the bytes go into what holds the name, nothing is replaced
  bool m_writebackHints = true;  // false once the file system has refused the hints
  off_t m_written = 0;           // bytes written so far
  off_t m_writebackStarted = 0;  // bytes the disk has been asked to write
  off_t m_writebackWaited = 0;   // bytes the disk has been waited for
  std::unique_ptr<WritebackPacer> m_pacer;  // makes the hints' calls once the file needs them
  bool m_pacerUnavailable = false;          // its thread could not start: the calls are made here
};

}  // namespace orbiform
