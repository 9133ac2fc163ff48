#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "system/descriptor.h"
#include "system/output_file.h"

namespace orbiform {

class DirectWrites;
class WritebackPacer;

// A file that appears under its name only when committed: the bytes go to an unnamed (or
// uniquely named) temporary file in the same folder, which commit flushes, syncs and renames
// over the name, then syncs the folder. Destroyed uncommitted, it leaves the folder exactly
// as it was. It takes the permission bits of the file it replaces, and its owner and group
// where the process may give them, when that file lends them (OutputTarget::lends). Asked to
// keep what is there, it takes the name only where nothing holds it at the commit (a rename
// that never replaces, or a link where the file system has no such rename).
class AtomicFile final : public OutputFile {
 public:
  // Throws FileError ("Cannot create NAME: reason").
  static std::unique_ptr<AtomicFile> create(const std::string& name,
                                            const std::optional<struct stat>& lends,
                                            TemporaryKind kind,
                                            Existing existing = Existing::replace,
                                            Named named = {});
  ~AtomicFile() override;

  // "Cannot write NAME: No space left on device (needs at least 61.2 GB, 20.4 GB free)"
  // where the file system's sizes bound what a file takes.
  void expectAtLeast(std::uint64_t bytes) override;
  void write(std::span<const char> bytes) override;  // "Cannot write NAME: reason"
  bool canRewrite() const override { return true; }
  void rewrite(std::uint64_t offset, std::span<const char> bytes) override;
  Descriptor reader() const override;
  // Nothing may be written afterwards, whether it succeeds or throws. "Cannot save NAME:
  // reason" before the rename; once renamed, a failed folder sync says "NAME is in place but
  // may not survive a power cut: reason".
  void commit() override;

 private:
  AtomicFile(std::string name, Descriptor folder, Existing existing, Named named);
  // Gives the temporary file the final name (a numbered one: the first free, which m_name
  // then is); false with errno set where it cannot.
  bool takeName();
  // The temporary file under `name`, never in place of anything there.
  bool takeFreeName(const std::string& name) const;

  // Gives the temporary file the permission bits, owner and group of the one it replaces.
  void keepAttributesOf(const struct stat& replaced) const;
  // Gives the unnamed temporary file a unique hidden name beside the target.
  void linkUnnamed();
  // Ends the direct writes, every byte in the file; throws as write does.
  void endDirectWrites();
  // Closes the descriptor and removes the temporary name, if still there.
  void discard() noexcept;
  [[noreturn]] void failSave(int error);

  std::string m_name;
  Existing m_existing;
  Named m_named;
  Descriptor m_folder;  // opened first: the rename is made durable through it
  Descriptor m_file;
  std::string m_tempName;  // empty while the temporary file has no name
  bool m_committed = false;
  off_t m_written = 0;  // bytes written so far
  // Starts the disk on the bytes and waits for what lies far behind, once the file is large
  // enough to need it; any error it reports fails the file.
  std::unique_ptr<WritebackPacer> m_pacer;
  // Only in a build for measurement (ORBIFORM_BENCH_DIRECT_WRITES): the bytes past the page
  // cache, block by block as they fill, and nothing left for the writeback.
  std::unique_ptr<DirectWrites> m_direct;
};

}  // namespace orbiform
