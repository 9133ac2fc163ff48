#pragma once

#include <memory>
#include <string>

#include "system/byte_sink.h"
#include "system/output_file.h"

namespace orbiform {

// A file saved with a small companion file that it names (an OBJ and its .mtl): at commit the
// companion takes its name first and the file last, so that the file never names a companion
// that is missing; a failure or an interrupt before the file's rename puts back the companion
// that was there, or removes the new one where none was.
class PairedOutput final : public ByteSink {
 public:
  // The companion's name must hold a regular file or nothing; kept (Existing::keep), nothing,
  // and the companion takes it only where it is still free at the commit. Throws FileError
  // ("Cannot create NAME: reason").
  PairedOutput(std::unique_ptr<ByteSink> file, std::string companionName,
               std::string companionBytes,
               OutputFile::Existing existing = OutputFile::Existing::replace);
  ~PairedOutput() override;

  void expectAtLeast(std::uint64_t bytes) override { m_file->expectAtLeast(bytes); }
  void write(std::span<const char> bytes) override { m_file->write(bytes); }
  bool canRewrite() const override { return m_file->canRewrite(); }
  void rewrite(std::uint64_t offset, std::span<const char> bytes) override {
    m_file->rewrite(offset, bytes);
  }
  bool writesInPlace() const override { return m_file->writesInPlace(); }
  // The companion, then the file; either's FileError (or an interrupt) after the companion's
  // rename puts the companion back as it was before it leaves.
  void commit() override;

 private:
  void putCompanionBack() noexcept;

  std::unique_ptr<ByteSink> m_file;
  std::string m_companionName;
  std::string m_companionBytes;
  OutputFile::Existing m_existing;
  std::string m_keptName;  // the earlier companion, linked aside while the file commits
  bool m_hadCompanion = false;
  bool m_companionSaved = false;  // ours under the companion's name
};

}  // namespace orbiform
