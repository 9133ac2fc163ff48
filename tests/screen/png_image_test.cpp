/*
 * Checks savePng and loadPng on real files in a scratch folder. The saving tests load the picture
 * back or look at the PNG bytes directly, while the reading tests also feed loadPng images made by
 * libpng's simple interface and files spoilt by hand. Failures come from unusable paths, damaged
 * input and a lowered file size limit, and each is compared with the whole ImageError message.
 * allColours supplies the common picture, and readBytes with bigEndian opens up the header fields.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frontends/png_file.h"
#include "screen/palette.h"
#include "support/canvas_assertions.h"
#include "support/error_message.h"
#include "support/scratch_folder.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Every colour, with neighbours that always differ (a swap of the two pixels of a byte shows)
// and no symmetry between rows and columns.
Canvas allColours() {
  Canvas canvas;
  for (int y = 0; y < Canvas::height; ++y) {
    for (int x = 0; x < Canvas::width; ++x) {
      // A step right adds 1, or 2 where x reaches a multiple of 16: at y = 0, x = 15 gives 15 and
      // x = 16 gives 17 % 16 = 1. A step down adds 5.
      canvas.set(x, y, static_cast<std::uint8_t>((x + 5 * y + x / 16) % 16));
    }
  }
  return canvas;
}

Bytes readBytes(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

// PNG stores numbers with the high byte first: 00 00 02 80 is 640. Each byte is widened to
// unsigned before the shift, since it would otherwise become a signed int and a high byte of 0x80
// or more would reach the sign bit. The caller makes sure that offset + 3 is inside the file.
std::uint32_t bigEndian(const Bytes& bytes, std::size_t offset) {
  return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
         std::uint32_t{bytes[offset + 2]} << 8 | std::uint32_t{bytes[offset + 3]};
}

// Writes an image with libpng's simple interface, so that the reader meets PNGs that savePng
// never writes. A colour map of more than 16 entries gives bit depth 8, of 4 bit depth 2.
void writeOtherPng(const fs::path& path, std::uint32_t width, std::uint32_t height,
                   std::uint32_t format, std::uint32_t colourMapEntries, const Bytes& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colourMapEntries;
  // Room for 256 RGB entries, the most a caller asks for. All are the same grey, so a picture can
  // only be read back correctly from its indices, not from its colours.
  const Bytes colourMap(3 * 256, 0x80);
  // A row stride of 0 tells libpng that the rows follow each other without gaps. A failed
  // assertion leaves only this helper, not the test that called it.
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, colourMap.data()), 0)
      << image.message;
}

const std::size_t pixelCount = std::size_t{Canvas::width} * Canvas::height;

class PngImage : public ::testing::Test {
 protected:
  // Must stay ahead of m_dir, which is bound to this object's path; members are initialised in the
  // order they are declared.
  orbiform::testing::ScratchFolder m_folder;
  const fs::path& m_dir = m_folder.path();
};

TEST_F(PngImage, RoundTripKeepsEveryPixel) {
  const Canvas canvas = allColours();
  const std::string path = (m_dir / "shot.png").string();
  savePng(canvas, path);
  expectCanvasesEqual(loadPng(path), canvas);
}

// A round trip alone would miss a mistake that saving and loading share, so this test reads the
// file's own bytes.
TEST_F(PngImage, WritesFourBitIndicesWithThePcPalette) {
  const fs::path path = m_dir / "shot.png";
  savePng(allColours(), path.string());
  const Bytes file = readBytes(path);
  // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13, checksum
  // 4. The fields read below lie within them, with the width at 8 + 4 + 4 = 16.
  ASSERT_GT(file.size(), 33U);

  // IHDR comes first, right after the 8-byte signature.
  EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "IHDR");
  EXPECT_EQ(bigEndian(file, 16), 640U);
  EXPECT_EQ(bigEndian(file, 20), 480U);
  EXPECT_EQ(file[24], 4) << "bit depth";
  EXPECT_EQ(file[25], PNG_COLOR_TYPE_PALETTE);

  const std::string text(file.begin(), file.end());
  const std::size_t plte = text.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  // A chunk's length stands in the four bytes before its type; 16 colours of 3 bytes make 48.
  ASSERT_EQ(bigEndian(file, plte - 4), 48U);
  for (std::size_t colour = 0; colour < pcPalette.size(); ++colour) {
    SCOPED_TRACE(::testing::Message() << "colour " << colour);
    // The 4 skips the type itself, so colour 2 starts at plte + 10.
    const std::size_t entry = plte + 4 + 3 * colour;
    EXPECT_EQ(file[entry], pcPalette[colour].red);
    EXPECT_EQ(file[entry + 1], pcPalette[colour].green);
    EXPECT_EQ(file[entry + 2], pcPalette[colour].blue);
  }
}

TEST_F(PngImage, CannotCreateNamesTheFileAndTheReason) {
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {(m_dir / "missing" / "shot.png").string(), "No such file or directory"},
      {m_dir.string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(testing::messageOf<ImageError>([&] { savePng(Canvas{}, c.path); }),
              "Cannot create " + c.path + ": " + c.reason);
  }
}

// Lowers the limit on the size of files this process writes, so that writing fails with
// EFBIG rather than a signal; puts both back when it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_saved;
    // Only the soft limit is lowered. The hard limit stays, because a process without privileges
    // could not raise it again in the destructor.
    lowered.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    // The limit goes back first, so that the signal is still ignored for as long as the low limit
    // holds.
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return m_active; }

 private:
  rlimit m_saved{};
  void (*m_savedHandler)(int) = SIG_DFL;
  bool m_active = false;
};

TEST_F(PngImage, WriteFailureRemovesThePartialFile) {
  const std::string path = (m_dir / "shot.png").string();
  std::optional<std::string> message;
  {
    // The limit covers the whole process, so the block keeps it to the one save. 64 bytes cannot
    // hold the file: signature and IHDR take 33 and the palette chunk another 60.
    const FileSizeLimit limit{64};
    ASSERT_TRUE(limit.active());
    message = testing::messageOf<ImageError>([&] { savePng(allColours(), path); });
  }
  EXPECT_EQ(message, "Cannot write " + path + ": File too large");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(PngImage, ReadsEightBitPaletteImages) {
  const Canvas canvas = allColours();
  const fs::path path = m_dir / "deep.png";
  // The indices still run from 0 to 15; only their storage differs, one byte for each pixel
  // instead of half a byte.
  writeOtherPng(path, 640, 480, PNG_FORMAT_RGB_COLORMAP, 256,
                Bytes(canvas.pixels().begin(), canvas.pixels().end()));
  ASSERT_EQ(readBytes(path).at(24), 8) << "the case needs bit depth 8";
  expectCanvasesEqual(loadPng(path.string()), canvas);
}

TEST_F(PngImage, ReadErrorsNameTheFileAndTheReason) {
  const std::string notImage = "not a 640x480 palette image of bit depth 4 or 8";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string message;  // after "Cannot read <path>: "
  };
  const Case cases[] = {
      {"not a PNG", [](const fs::path& p) { std::ofstream{p} << "hello, world\n"; },
       "Not a PNG file"},
      {"cut short",
       [](const fs::path& p) {
         // Half of a good file still has the PNG signature, so this case gets past the check that
         // the one above fails.
         const fs::path whole = p.string() + ".whole";
         savePng(allColours(), whole.string());
         const Bytes bytes = readBytes(whole);
         std::ofstream{p, std::ios::binary}.write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size() / 2));
       },
       "the file ends too early"},
      {"wrong size",
       [](const fs::path& p) {
         // 16 entries give bit depth 4, so only the size is wrong here.
         writeOtherPng(p, 320, 200, PNG_FORMAT_RGB_COLORMAP, 16, Bytes(320 * 200, 1));
       },
       notImage},
      {"true colour",
       [](const fs::path& p) {
         writeOtherPng(p, 640, 480, PNG_FORMAT_RGB, 0, Bytes(3 * pixelCount));
       },
       notImage},
      {"bit depth 2",
       [](const fs::path& p) {
         // Size and palette type are right and only the depth is wrong. Index 3 is the highest
         // that four entries allow.
         writeOtherPng(p, 640, 480, PNG_FORMAT_RGB_COLORMAP, 4, Bytes(pixelCount, 3));
       },
       notImage},
      {"index above 15",
       [](const fs::path& p) {
         // 15 is the highest index accepted. The single 16, at row 1, column 360, is valid for a
         // map of 256 entries, so only the reader's own bound can refuse it.
         Bytes pixels(pixelCount, 15);
         pixels[1000] = 16;
         writeOtherPng(p, 640, 480, PNG_FORMAT_RGB_COLORMAP, 256, pixels);
       },
       "a colour index above 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = m_dir / "input.png";
    c.make(path);
    EXPECT_EQ(testing::messageOf<ImageError>([&] { loadPng(path.string()); }),
              "Cannot read " + path.string() + ": " + c.message);
  }

  // A file that cannot be opened has its own wording, "Cannot open", unlike the "Cannot read" of
  // the cases above.
  const std::string missing = (m_dir / "missing.png").string();
  EXPECT_EQ(testing::messageOf<ImageError>([&] { loadPng(missing); }),
            "Cannot open " + missing + ": No such file or directory");
}

}  // namespace
}  // namespace orbiform
