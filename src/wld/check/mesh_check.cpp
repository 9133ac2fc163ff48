/*
 * Checks a mesh of a given format by converting it to a temporary world file, running the world
 * checker on that, and turning the reported lines into polygon numbers. The sink and source adapt
 * the spill file for the converter and the checker; they only refer to it, so it must outlive
 * both.
 */
#include "wld/check/mesh_check.h"

#include <algorithm>
#include <string>

#include "formats/convert.h"
#include "system/spill_file.h"

namespace orbiform::wld {
namespace {

class SpillSink final : public ByteSink {
 public:
  explicit SpillSink(SpillFile& file) : m_file(file) {}
  void write(std::span<const char> bytes) override { m_file.append(bytes); }
  void commit() override {}

 private:
  SpillFile& m_file;
};

class SpillSource final : public ByteSource {
 public:
  explicit SpillSource(const SpillFile& file) : m_file(file) {}
  // A read is cut to what is left, so it returns 0 once the end is reached.
  std::size_t read(std::span<char> bytes) override {
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_file.size() - m_at));
    m_file.readAt(m_at, bytes.first(size));
    m_at += size;
    return size;
  }

 private:
  const SpillFile& m_file;
  std::uint64_t m_at = 0;
};

}  // namespace

CheckReport checkMesh(RereadableSource& input, formats::Format format,
                      const CheckOptions& options) {
  SpillFile world = SpillFile::create(checkFolders(options));
  SpillSink sink(world);
  formats::convert(input, format, formats::Format::world, sink, {});
  SpillSource source(world);
  CheckReport report = checkWorldFile(source, options);
  report.format = std::string(formats::rowOf(format).shown);
  report.faultsByPolygon = true;
  // Line vertices + 3 holds the first polygon.
  const std::uint64_t beforePolygons = report.vertices + 2;
  for (FaultTally* tally : {&report.indexErrors, &report.repeatedCorners, &report.zeroArea,
                            &report.openEdges, &report.overusedEdges, &report.windingConflicts}) {
    if (tally->count > 0) {
      tally->firstLine -= beforePolygons;
    }
  }
  return report;
}

}  // namespace orbiform::wld
