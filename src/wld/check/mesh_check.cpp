#include "wld/check/mesh_check.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "formats/convert.h"
#include "formats/format_writers.h"
#include "system/spill_file.h"
#include "wld/check/corners_by_position.h"

namespace orbiform::wld {

CheckReport checkMesh(RereadableSource& input, formats::Format format,
                      const CheckOptions& options) {
  SpillFile world = SpillFile::create(checkFolders(options));
  SpillSink sink(world);
  const std::unique_ptr<formats::MeshWriter> writer = formats::makeWorldWriter(sink);
  // Where each vertex carries a texture point or a normal, one point is often several vertices
  // at one position: its edges, facing and volume are judged by position.
  CornersByPosition join(*writer, options.memoryBudget, checkFolders(options));
  bool byPosition = false;
  // The mesh's own reads are the first passes, told by their bytes; the world file's follow,
  // without its lines, which are no lines of FILE.
  std::uint64_t reads = 0;
  formats::ConvertOptions reading;
  CheckOptions judging = options;
  if (options.progress) {
    reading.progress = [&](const formats::ConvertProgress& at) {
      reads = at.passes;
      options.progress({at.pass, at.passes + 1, at.done, at.total, false});
    };
    judging.progress = [&](const CheckProgress& at) {
      options.progress({reads + at.pass, reads + at.passes, at.done, at.total, false});
    };
  }
  formats::readIntoWorld(input, format, join, reading, [&](const formats::MeshInput& mesh) {
    byPosition = mesh.repeatsPointsForAttributes();
    if (!byPosition) {
      join.passThrough();
    }
  });
  SpillSource source(world);
  CheckReport report = checkWorldFile(source, judging);
  report.joinedByPosition = byPosition ? std::optional<std::uint64_t>(join.joined()) : std::nullopt;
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
