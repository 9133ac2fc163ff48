// The one write path as a library calls it: no preview, no screen, no front end linked.
#include "run/sphere_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "support/memory_source.h"
#include "system/file_error.h"

namespace orbiform {
namespace {

struct Written {
  std::string bytes;
  bool committed = false;
};

class StringSink final : public ByteSink {
 public:
  explicit StringSink(Written& written) : m_written(written) {}
  void write(std::span<const char> bytes) override {
    m_written.bytes.append(bytes.data(), bytes.size());
  }
  bool canRewrite() const override { return true; }
  void rewrite(std::uint64_t offset, std::span<const char> bytes) override {
    m_written.bytes.replace(offset, bytes.size(), bytes.data(), bytes.size());
  }
  void commit() override { m_written.committed = true; }

 private:
  Written& m_written;
};

Written write(const SphereSettings& settings, const SphereFileRequest& request) {
  Written written;
  writeSphereFile(settings, request, [&] { return std::make_unique<StringSink>(written); });
  return written;
}

// Every format's file of the sphere is what wld makes of its world file (its normals are the
// sphere's exact ones, which wld cannot know), and the same with workers: the observer is only
// a watcher.
TEST(SphereFile, EveryFormatWithoutAnObserverIsTheWorldFileConverted) {
  const SphereSettings settings = sphereSettings(127, 40, 7, 2);
  const Written world = write(settings, {});
  ASSERT_TRUE(world.committed);
  for (const formats::FormatRow& row : formats::formatTable()) {
    if (!row.fromWorldFile) {
      continue;
    }
    for (const bool normals : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (normals ? " with normals" : ""));
      SphereFileRequest request;
      request.format = row.format;
      request.options.normals = normals && row.normals.takes == formats::Takes::yes;
      const Written alone = write(settings, request);
      EXPECT_TRUE(alone.committed);
      if (!request.options.normals) {
        testing::MemorySource source(world.bytes);
        Written converted;
        StringSink sink(converted);
        formats::convert(source, formats::formatOfUnnamed(), row.format, sink, {});
        EXPECT_TRUE(alone.bytes == converted.bytes);
      }
      request.lineWorkers = 2;
      request.chunkShape = {4096, 0};
      EXPECT_TRUE(write(settings, request).bytes == alone.bytes);
    }
  }
}

// A mesh the format cannot hold is refused from its counts before any byte, with the file's
// name: STL counts 2^32 - 1 triangles at most.
TEST(SphereFile, AMeshTheFormatCannotHoldIsRefusedBeforeAnyByte) {
  const SphereSettings settings = sphereSettings(1, 70000, 70000, 2);
  SphereFileRequest request;
  request.format = formats::formatOfName("a.stl").value();
  request.fileName = "ball.stl";
  Written written;
  try {
    writeSphereFile(settings, request, [&] { return std::make_unique<StringSink>(written); });
    ADD_FAILURE() << "written";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot save ball.stl: 9799860000 triangles are more than STL can count (2^32 - 1)");
  }
  EXPECT_EQ(written.bytes, "");
  EXPECT_FALSE(written.committed);
}

}  // namespace
}  // namespace orbiform
