// An image for --image is known by its first bytes, never by its name, and kept unchanged.
#include "formats/texture_image.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/error_message.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "system/file_error.h"

namespace orbiform::formats {
namespace {

TEST(TextureImage, KnownByItsFirstBytes) {
  testing::ScratchFolder dir;
  const struct {
    const char* name;
    std::string bytes;
    const char* mimeType;  // null: refused
  } cases[] = {
      {"map.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
      {"map.jpg", "\xff\xd8\xff\xe0\0\x10JFIF", "image/jpeg"},
      {"photo.png", "\xff\xd8\xff\xdb", "image/jpeg"},  // the name does not count
      {"map.gif", "GIF89a", nullptr},
      {"cut.png", "\x89PNG\r\n", nullptr},  // cut short within the signature
      {"empty.png", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path() / c.name).string();
    testing::writeFile(path, c.bytes);
    if (c.mimeType == nullptr) {
      EXPECT_EQ(
          testing::messageOf<ImageRefusal>([&] { readTextureImage(path); }),
          "Cannot use " + path + " as the texture: by its first bytes it is neither PNG nor JPEG");
      continue;
    }
    const TextureImage image = readTextureImage(path);
    EXPECT_EQ(image.mimeType, c.mimeType);
    EXPECT_EQ(image.bytes, c.bytes);
    EXPECT_EQ(image.name, path);
  }
  EXPECT_EQ(
      testing::messageOf<FileError>([&] { readTextureImage((dir.path() / "none.png").string()); }),
      "Cannot open " + (dir.path() / "none.png").string() + ": No such file or directory");
}

}  // namespace
}  // namespace orbiform::formats
