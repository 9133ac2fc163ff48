#include "system/paired_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "system/file_error.h"
#include "system/output_file.h"

namespace orbiform {

PairedOutput::PairedOutput(std::unique_ptr<ByteSink> file, std::string companionName,
                           std::string companionBytes, OutputFile::Existing existing)
    : m_file(std::move(file)),
      m_companionName(std::move(companionName)),
      m_companionBytes(std::move(companionBytes)),
      m_existing(existing) {
  struct stat held {};
  if (m_existing == OutputFile::Existing::replace && ::lstat(m_companionName.c_str(), &held) == 0 &&
      !S_ISREG(held.st_mode)) {
    throw FileError("Cannot create " + m_companionName + ": it is not a regular file");
  }
  OutputFile::check(m_companionName, m_existing);
}

// A companion that could not be put back stays under its kept name rather than be lost.
PairedOutput::~PairedOutput() = default;

void PairedOutput::commit() {
  // The earlier companion linked aside under a name of its own, to be put back.
  // Kept, a companion is made only where none is: there is nothing to put back.
  struct stat held {};
  m_hadCompanion =
      m_existing == OutputFile::Existing::replace && ::lstat(m_companionName.c_str(), &held) == 0;
  if (m_hadCompanion) {
    std::random_device random;
    for (int tries = 0; m_keptName.empty(); ++tries) {
      const std::string name = m_companionName + ".kept-" + std::to_string(random());
      if (::link(m_companionName.c_str(), name.c_str()) == 0) {
        m_keptName = name;
      } else if (errno != EEXIST || tries > 100) {
        throw FileError::fromErrno("Cannot save", m_companionName, errno);
      }
    }
  }
  try {
    // A companion that fails after its rename (its folder's sync) is put back too.
    const std::unique_ptr<OutputFile> companion = OutputFile::create(
        m_companionName, OutputFile::TemporaryKind::unnamedWhereSupported, m_existing);
    companion->write(m_companionBytes);
    companion->commit();
    m_companionSaved = true;
    m_file->commit();
  } catch (...) {
    putCompanionBack();
    throw;
  }
  if (!m_keptName.empty()) {
    ::unlink(m_keptName.c_str());
    m_keptName.clear();
  }
}

void PairedOutput::putCompanionBack() noexcept {
  if (m_hadCompanion) {
    if (::rename(m_keptName.c_str(), m_companionName.c_str()) == 0) {
      // Where the companion was never replaced, both names are one file, which rename leaves
      // as it is: the kept name goes.
      ::unlink(m_keptName.c_str());
      m_keptName.clear();
    }
  } else if (m_companionSaved || m_existing == OutputFile::Existing::replace) {
    // Kept, only ours goes: a name that another program took first is theirs.
    ::unlink(m_companionName.c_str());
  }
}

}  // namespace orbiform
