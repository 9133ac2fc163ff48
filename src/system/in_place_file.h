#pragma once

#include <memory>
#include <string>

#include "system/descriptor.h"
#include "system/output_file.h"

namespace orbiform {

// The bytes written straight into what holds the name (a device, a FIFO, the program's own
// descriptor), in order; nothing is made or replaced, and what a failed run wrote stays. A
// write may block as long as the reader takes: an interrupt ends it.
class InPlaceFile final : public OutputFile {
 public:
  // What a pipe written into is grown to hold, where it holds less (a chunk of lines made
  // ahead is half of it).
  static constexpr int pipeBytes = 1 << 20;

  InPlaceFile(std::string shown, Descriptor file);

  void write(std::span<const char> bytes) override;  // "Cannot write NAME: reason"
  // Syncs what the device can sync and closes it: nothing to name. "Cannot save NAME: reason"
  void commit() override;
  bool writesInPlace() const override { return true; }

 private:
  std::string m_shown;
  Descriptor m_file;
};

}  // namespace orbiform
