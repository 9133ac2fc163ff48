/*
 * Writes a canvas to a file as a PNG and reads one back, turning a failed system call into an
 * ImageError that names the action, the file and the reason. Saving to a path opens the file and
 * hands its descriptor to the other savePng; loading checks the size, reads the bytes whole and
 * decodes them.
 */
#include "frontends/png_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/descriptor.h"
#include "system/file_error.h"

namespace orbiform {
namespace {

// No image of the screen's size comes near that: a file that does is not one.
constexpr off_t largestImage = off_t{16} << 20;

ImageError errnoError(std::string_view action, std::string_view path, int error) {
  return ImageError{std::string{action} + ' ' + std::string{path} + ": " +
                    FileError::reasonOf(error)};
}

}  // namespace

void savePng(const Canvas& canvas, int fd, std::string_view name) {
  const std::string bytes = encodePng(canvas);
  if (const int error = writeAll(fd, bytes); error != 0) {
    throw errnoError("Cannot write", name, error);
  }
}

void savePng(const Canvas& canvas, const std::string& path) {
  Descriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (!file.isOpen()) {
    throw errnoError("Cannot create", path, errno);
  }
  // The open has already created or emptied the file, so an ImageError from here on removes it
  // before going on to the caller.
  try {
    savePng(canvas, file.get(), path);
    // Closed by hand, since some file systems report a failed write only at the close.
    if (const int error = file.close(); error != 0) {
      throw errnoError("Cannot write", path, error);
    }
  } catch (const ImageError&) {
    ::unlink(path.c_str());
    throw;
  }
}

Canvas loadPng(const std::string& path) {
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (!file.isOpen()) {
    throw errnoError("Cannot open", path, errno);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    throw errnoError("Cannot read", path, errno);
  }
  // Checked before the buffer is made, so that a huge file costs no memory.
  if (status.st_size > largestImage) {
    throw errnoError("Cannot read", path, EFBIG);
  }
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  if (const int error = readAllAt(file.get(), bytes, 0); error != 0) {
    throw errnoError("Cannot read", path, error);
  }
  return decodePng(bytes, path);
}

}  // namespace orbiform
