#include "screen/png_image.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/palette.h"

namespace orbiform {

namespace {

constexpr auto imageWidth = static_cast<std::size_t>(Canvas::width);
constexpr auto imageHeight = static_cast<std::size_t>(Canvas::height);
constexpr auto pixelCount = imageWidth * imageHeight;
constexpr std::uint8_t maxColour = paletteSize - 1;

// Shared with libpng's callbacks: the descriptor and what went wrong, if anything.
struct PngSession {
  int fd = -1;
  int error = 0;                       // errno of a failed read or write
  std::array<char, 200> message = {};  // libpng's own reason otherwise
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
  std::snprintf(session->message.data(), session->message.size(), "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
  while (length > 0) {
    const ssize_t written = ::write(session->fd, data, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      session->error = written < 0 ? errno : EIO;
      png_error(png, "write failed");
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Every byte went straight to the descriptor.
void flushBytes(png_structp) {}

void readBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
  while (length > 0) {
    const ssize_t got = ::read(session->fd, data, length);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      session->error = errno;
      png_error(png, "read failed");
    }
    if (got == 0) {
      png_error(png, "the file ends too early");
    }
    data += got;
    length -= static_cast<std::size_t>(got);
  }
}

ImageError errnoError(std::string_view action, std::string_view path, int error) {
  return ImageError{std::string{action} + ' ' + std::string{path} + ": " + std::strerror(error)};
}

ImageError sessionError(const char* action, std::string_view path, const PngSession& session) {
  if (session.error != 0) {
    return errnoError(action, path, session.error);
  }
  return ImageError{std::string{action} + ' ' + std::string{path} + ": " + session.message.data()};
}

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return m_fd; }
  // Closes now; the error of the close, or 0. A close is never retried.
  int close() { return ::close(std::exchange(m_fd, -1)) == 0 ? 0 : errno; }

 private:
  int m_fd;
};

void destroyWriteStructs(png_structpp png, png_infopp info) {
  png_destroy_write_struct(png, info);
}
void destroyReadStructs(png_structpp png, png_infopp info) {
  png_destroy_read_struct(png, info, nullptr);
}

// libpng's struct for reading or writing and its info struct, made and destroyed together.
template <auto create, auto destroy>
class PngStructs {
 public:
  explicit PngStructs(PngSession& session)
      : m_png(create(PNG_LIBPNG_VER_STRING, &session, onPngError, onPngWarning)),
        m_info(m_png != nullptr ? png_create_info_struct(m_png) : nullptr) {}
  ~PngStructs() { destroy(&m_png, &m_info); }
  PngStructs(const PngStructs&) = delete;
  PngStructs& operator=(const PngStructs&) = delete;

  bool valid() const { return m_info != nullptr; }
  png_structp png() const { return m_png; }
  png_infop info() const { return m_info; }

 private:
  png_structp m_png;
  png_infop m_info;
};

using PngWriteStructs = PngStructs<png_create_write_struct, destroyWriteStructs>;
using PngReadStructs = PngStructs<png_create_read_struct, destroyReadStructs>;

// libpng reports an error by a long jump back into the setjmp of these two functions, so they
// hold nothing that has a destructor, and nothing they set is read after the jump.
bool encodePng(png_structp png, png_infop info, const png_color* palette, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_IHDR(png, info, Canvas::width, Canvas::height, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, paletteSize);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// Reads a 640x480 palette image of bit depth 4 or 8 as one byte per pixel.
bool decodePng(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_read_info(png, info);
  const auto bitDepth = png_get_bit_depth(png, info);
  if (png_get_image_width(png, info) != imageWidth ||
      png_get_image_height(png, info) != imageHeight ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || (bitDepth != 4 && bitDepth != 8)) {
    png_error(png, "not a 640x480 palette image of bit depth 4 or 8");
  }
  png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != imageWidth) {
    png_error(png, "unexpected row layout");
  }
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

void savePng(const Canvas& canvas, int fd, std::string_view name) {
  // Two pixels a byte, the left one in the high nibble.
  constexpr std::size_t rowBytes = imageWidth / 2;
  std::vector<png_byte> packed(rowBytes * imageHeight);
  const auto pixels = canvas.pixels();
  for (std::size_t i = 0; i < packed.size(); ++i) {
    assert(pixels[2 * i] <= maxColour && pixels[2 * i + 1] <= maxColour);
    packed[i] = static_cast<png_byte>((pixels[2 * i] << 4) | pixels[2 * i + 1]);
  }
  std::vector<png_bytep> rows(imageHeight);
  for (std::size_t y = 0; y < imageHeight; ++y) {
    rows[y] = packed.data() + y * rowBytes;
  }
  std::array<png_color, paletteSize> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {pcPalette[i].red, pcPalette[i].green, pcPalette[i].blue};
  }

  PngSession session;
  session.fd = fd;
  PngWriteStructs structs{session};
  if (!structs.valid()) {
    throw ImageError{"Cannot write " + std::string{name} + ": out of memory"};
  }
  png_set_write_fn(structs.png(), &session, writeBytes, flushBytes);
  if (!encodePng(structs.png(), structs.info(), palette.data(), rows.data())) {
    throw sessionError("Cannot write", name, session);
  }
}

void savePng(const Canvas& canvas, const std::string& path) {
  Descriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (file.get() < 0) {
    throw errnoError("Cannot create", path, errno);
  }
  try {
    savePng(canvas, file.get(), path);
    if (const int error = file.close(); error != 0) {
      throw errnoError("Cannot write", path, error);
    }
  } catch (const ImageError&) {
    ::unlink(path.c_str());
    throw;
  }
}

Canvas loadPng(const std::string& path) {
  std::vector<png_byte> pixels(pixelCount);
  std::vector<png_bytep> rows(imageHeight);
  for (std::size_t y = 0; y < imageHeight; ++y) {
    rows[y] = pixels.data() + y * imageWidth;
  }

  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.get() < 0) {
    throw errnoError("Cannot open", path, errno);
  }
  PngSession session;
  session.fd = file.get();
  {
    PngReadStructs structs{session};
    if (!structs.valid()) {
      throw ImageError{"Cannot read " + path + ": out of memory"};
    }
    png_set_read_fn(structs.png(), &session, readBytes);
    if (!decodePng(structs.png(), structs.info(), rows.data())) {
      throw sessionError("Cannot read", path, session);
    }
  }

  Canvas canvas;
  const auto target = canvas.pixels();
  for (std::size_t i = 0; i < pixelCount; ++i) {
    if (pixels[i] > maxColour) {
      throw ImageError{"Cannot read " + path + ": a colour index above 15"};
    }
    target[i] = pixels[i];
  }
  return canvas;
}

}  // namespace orbiform
