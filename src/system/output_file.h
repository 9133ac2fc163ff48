#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "system/byte_sink.h"

namespace orbiform {

// Where an output's bytes go, by what its name holds (OutputTarget): a regular file or a new
// one is made whole beside the name and renamed over it at commit (AtomicFile); a device, a
// FIFO, a symbolic link to one of them, and a name that stands for one of the process's own
// descriptors ("-", /dev/stdout, /dev/fd/N, a link to one of them) are written into in order
// and never replaced (InPlaceFile), and what a failed file wrote there stays.
class OutputFile : public ByteSink {
 public:
  // The name that means standard output.
  static constexpr std::string_view standardOutput = "-";

  // How the temporary file is made. The unnamed kind falls back to the named one on file
  // systems without unnamed files; asking for the named kind lets tests reach that path.
  enum class TemporaryKind { unnamedWhereSupported, named };

  // Whether a name already there is replaced (a file) or written into (a device, a FIFO), or
  // kept: then anything under it (a file, a link, even one that leads nowhere, a FIFO, a
  // device) refuses the output, and the new file takes the name only where it is still free
  // at the commit. Numbered: the file takes, at the commit, the name with the first number
  // free then before its extension (numberedName), so that it replaces nothing, whatever
  // holds the name itself. The program's own descriptors ("-") are written into either way.
  enum class Existing { replace, keep, numbered };
  // Told the name a numbered file took, once it has it.
  using Named = std::function<void(const std::string& name)>;

  // NAME with a number of three digits at least before its extension: "sphere-001.glb" for
  // "sphere.glb" and 1; after a name without an extension, "sphere-001".
  static std::string numberedName(const std::string& name, unsigned number);
  // The first numbered name free now, which a numbered file takes unless another comes first.
  static std::string firstFreeNumberedName(const std::string& name);
  // The numbers a numbered file may take.
  static constexpr unsigned lastNumber = 99'999;

  // Refuses at once what could only fail at the end: a folder that cannot be opened for its
  // sync, a name held by a directory or that the user may not replace. Opening a FIFO waits
  // for its reader; an interrupt ends the wait (Interrupted).
  // Throws FileError ("Cannot create NAME: reason"; kept, "Cannot create NAME: File exists").
  static std::unique_ptr<OutputFile> create(
      const std::string& name, TemporaryKind kind = TemporaryKind::unnamedWhereSupported,
      Existing existing = Existing::replace, Named named = {});
  // Throws the FileError that create would surely meet, making nothing and waiting for no
  // reader: a folder that is missing or may not be written, a name held by a directory, a
  // device that cannot be opened for writing.
  static void check(const std::string& name, Existing existing = Existing::replace);
  // Whether the name means standard output: "-", /dev/stdout or a link to it.
  static bool isStandardOutput(const std::string& name);
  // How messages name the file: "standard output" for "-", else the name itself.
  static std::string shownName(const std::string& name);
};

}  // namespace orbiform
