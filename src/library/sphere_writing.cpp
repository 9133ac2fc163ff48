#include "library/sphere_writing.h"

#include <span>

#include "formats/convert_error.h"
#include "maths/whole_count.h"
#include "mesh/counts.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "run/sphere_mesh.h"
#include "system/file_error.h"
#include "worldfile/world_file_size.h"
#include "worldfile/world_file_writer.h"

namespace orbiform::library {
namespace {

// Every line on its way to the writer, the stop callback's turn taken between them.
template <typename Writer>
class PolledLines {
 public:
  PolledLines(Writer& writer, StopPoll& poll) : m_writer(writer), m_poll(poll) {}

  void writeCountLine(const WholeCount& count) { m_writer.writeCountLine(count); }
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_writer.writePolygonLine(kind, corners);
    m_poll.step();
  }
  void acceptPoint(const Vertex& vertex, SignedIndex, PointRole role) {
    if (role == PointRole::written) {
      m_writer.writeVertexLine(vertex);
    }
    m_poll.step();
  }

 private:
  Writer& m_writer;
  StopPoll& m_poll;
};

template <typename Writer>
void runPasses(const SphereSettings& settings, Writer& writer, StopPoll& poll) {
  PolledLines<Writer> lines(writer, poll);
  generateVertices(settings, lines);
  generatePolygons(settings, lines);
}

}  // namespace

void driveMeshWriter(const Request& request, formats::MeshWriter& writer, StopPoll& poll) {
  const SphereSettings& settings = request.sphere;
  const Texturing texturing = texturingOf(request.options, writer.needs());
  const SphereLookup lookup(settings, texturing);
  formats::MeshSummary summary =
      sphereSummary(settings, writer.needs().bounds, texturing, [&poll] { poll.step(); });
  MeshWriterLines meshLines(writer, settings, texturing);
  writer.begin(summary, lookup);
  runPasses(settings, meshLines, poll);
  writer.finish(summary);
}

void writeSphere(const Request& request, const std::function<std::unique_ptr<ByteSink>()>& open,
                 const std::string& fileName, StopPoll& poll) {
  const SphereSettings& settings = request.sphere;
  if (!request.meshFormat) {
    WorldFileWriter writer(open);
    // A file that cannot fit is refused now, not after a long pass.
    writer.expectAtLeast(leastWorldFileSize(vertexCount(settings), polygonTotal(settings),
                                            WholeCount::fromWholeFloat(settings.longitudeLines),
                                            settings.triangles));
    writer.writeCountLine(vertexCount(settings));
    runPasses(settings, writer, poll);
    writer.close();
    return;
  }
  const formats::FormatRow& row = formats::rowOf(*request.meshFormat);
  const std::unique_ptr<ByteSink> sink = open();
  const std::unique_ptr<formats::MeshWriter> writer = row.makeWriter(*sink, request.options);
  try {
    const Texturing texturing = texturingOf(request.options, writer->needs());
    const formats::MeshSummary counted = sphereSummary(settings, false, texturing);
    if (row.requireFits != nullptr) {
      row.requireFits(counted, request.options);
    }
    sink->expectAtLeast(row.leastSize(counted, request.options));
    driveMeshWriter(request, *writer, poll);
  } catch (const formats::ConvertError& error) {
    throw FileError("Cannot save " + fileName + ": " + error.what());
  }
  sink->commit();
}

}  // namespace orbiform::library
