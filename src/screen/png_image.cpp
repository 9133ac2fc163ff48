/*
 * Converts a Canvas to PNG bytes and back in memory, through libpng. The public functions own the
 * pixel buffers and a PngSession, whose address libpng hands to the callbacks for data and error
 * text. PngStructs owns libpng's structs, and the calls that may fail by a long jump are confined
 * to writeImage and readImage, which report failure as false. encodePng and decodePng then turn
 * that into C++ exceptions, once normal control flow is restored.
 */
#include "screen/png_image.h"

#include <png.h>

#include <array>
#include <cassert>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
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
// The largest index that fits the 4 bits a pixel gets in the written file.
constexpr std::uint8_t maxColour = paletteSize - 1;

// Shared with libpng's callbacks: the bytes made or read, and libpng's reason for a failure.
struct PngSession {
  std::string bytes;        // what is written
  std::string_view unread;  // what is read
  std::array<char, 200> message = {};
};

// libpng requires that an error handler does not return. The reason is copied into the session
// first, cut to fit, so it can still be read after the jump.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
  std::snprintf(session->message.data(), session->message.size(), "%s", message);
  png_longjmp(png, 1);
}

// Without a handler libpng would print its warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
  session->bytes.append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered, but the function must exist: given null, libpng would use its default
// flush, which takes the io pointer for a FILE.
void flushBytes(png_structp) {}

void readBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
  if (length > session->unread.size()) {
    // png_error does not return, so the copy below never runs past the input.
    png_error(png, "the file ends too early");
  }
  std::memcpy(data, session->unread.data(), length);
  session->unread.remove_prefix(length);
}

ImageError sessionError(const char* action, std::string_view name, const PngSession& session) {
  return ImageError{std::string{action} + ' ' + std::string{name} + ": " + session.message.data()};
}

void destroyWriteStructs(png_structpp png, png_infopp info) {
  png_destroy_write_struct(png, info);
}
// Hides the extra end-info argument, so both destroy functions fit the same template parameter.
void destroyReadStructs(png_structpp png, png_infopp info) {
  png_destroy_read_struct(png, info, nullptr);
}

// libpng's struct for reading or writing and its info struct, made and destroyed together.
template <auto create, auto destroy>
class PngStructs {
 public:
  // libpng keeps the session's address, so the session must outlive this object. m_png is declared
  // before m_info and so is set first, as the info struct is made from it.
  explicit PngStructs(PngSession& session)
      : m_png(create(PNG_LIBPNG_VER_STRING, &session, onPngError, onPngWarning)),
        m_info(m_png != nullptr ? png_create_info_struct(m_png) : nullptr) {}
  ~PngStructs() { destroy(&m_png, &m_info); }
  PngStructs(const PngStructs&) = delete;
  PngStructs& operator=(const PngStructs&) = delete;

  // The info struct is only made from a non-null m_png, so this one test covers both.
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
bool writeImage(png_structp png, png_infop info, const png_color* palette, png_bytepp rows) {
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
bool readImage(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_read_info(png, info);
  const auto bitDepth = png_get_bit_depth(png, info);
  // Checked before any row is read, because the caller's buffers are sized for exactly this width
  // and height.
  if (png_get_image_width(png, info) != imageWidth ||
      png_get_image_height(png, info) != imageHeight ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || (bitDepth != 4 && bitDepth != 8)) {
    png_error(png, "not a 640x480 palette image of bit depth 4 or 8");
  }
  // Spreads 4-bit pixels to one byte each. It must precede png_read_update_info, or the row size
  // checked below would be 320 instead of 640.
  png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != imageWidth) {
    png_error(png, "unexpected row layout");
  }
  png_read_image(png, rows);
  // Reads on to the end of the file, so one cut off after its pixels is refused too.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::string encodePng(const Canvas& canvas) {
  // Two pixels a byte, the left one in the high nibble.
  constexpr std::size_t rowBytes = imageWidth / 2;
  std::vector<png_byte> packed(rowBytes * imageHeight);
  const auto pixels = canvas.pixels();
  // Rows have an even width, so no byte straddles two of them and the canvas can be packed as one
  // run. Colours 1 and 14 become 0x1E; a colour above 15 would spill into its neighbour.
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
  // Declared after the session, so it is destroyed first, while the session libpng points to still
  // exists.
  PngWriteStructs structs{session};
  if (!structs.valid()) {
    throw std::bad_alloc();
  }
  png_set_write_fn(structs.png(), &session, writeBytes, flushBytes);
  if (!writeImage(structs.png(), structs.info(), palette.data(), rows.data())) {
    throw std::bad_alloc();  // made in memory: only memory can be wanting
  }
  // A member of a local is not moved on return by itself; without std::move the whole image would
  // be copied.
  return std::move(session.bytes);
}

Canvas decodePng(std::string_view bytes, std::string_view name) {
  std::vector<png_byte> pixels(pixelCount);
  std::vector<png_bytep> rows(imageHeight);
  for (std::size_t y = 0; y < imageHeight; ++y) {
    rows[y] = pixels.data() + y * imageWidth;
  }

  PngSession session;
  session.unread = bytes;
  {
    PngReadStructs structs{session};
    if (!structs.valid()) {
      throw std::bad_alloc();
    }
    png_set_read_fn(structs.png(), &session, readBytes);
    if (!readImage(structs.png(), structs.info(), rows.data())) {
      // The text is in the session, not in libpng's structs, and is copied into the exception
      // before either goes away.
      throw sessionError("Cannot read", name, session);
    }
  }

  Canvas canvas;
  const auto target = canvas.pixels();
  for (std::size_t i = 0; i < pixelCount; ++i) {
    // An image of bit depth 8 can hold indices up to 255. Indices are taken as they are; the
    // file's own palette is not compared with pcPalette.
    if (pixels[i] > maxColour) {
      throw ImageError{"Cannot read " + std::string{name} + ": a colour index above 15"};
    }
    target[i] = pixels[i];
  }
  return canvas;
}

}  // namespace orbiform
