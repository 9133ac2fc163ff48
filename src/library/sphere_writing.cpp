/*
 * Makes the sphere of a request either as a file, through writeSphereFile, or by driving a given
 * mesh writer through begin, vertices, polygons and finish. Both routes step one StopPoll from
 * inside their passes, the first through an observer and the second through a wrapper round the
 * line writer. Stopped can therefore leave from the middle of a pass, and a driven writer then
 * gets no finish.
 */
#include "library/sphere_writing.h"

#include <span>

#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "run/line_chunks.h"
#include "run/pass_observer.h"
#include "run/sphere_mesh.h"
#include "system/usable_cpus.h"

namespace orbiform::library {
namespace {

// Watches the write path's passes only to give the stop callback its turns.
class StopTurns final : public PassObserver {
 public:
  explicit StopTurns(StopPoll& poll) : m_poll(poll) {}

  void boundsPoint() override { m_poll.step(); }
  bool showsEveryPoint() const override { return false; }
  void point(const Vertex&, SignedIndex) override { m_poll.step(); }
  void turn(std::uint64_t, std::uint64_t) override { m_poll.askWhenDue(); }

 private:
  StopPoll& m_poll;
};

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
    // Points in other roles write no line but still count as a step, so a stretch that writes
    // nothing can be stopped too.
    if (role == PointRole::written) {
      m_writer.writeVertexLine(vertex);
    }
    m_poll.step();
  }

 private:
  Writer& m_writer;
  StopPoll& m_poll;
};

}  // namespace

void writeSphere(const Request& request, const SinkOpener& open, const std::string& fileName,
                 StopPoll& poll) {
  SphereFileRequest file;
  file.format = request.meshFormat.value_or(formats::formatOfUnnamed());
  file.options = request.options;
  file.lineWorkers = LineChunks::workersFor(usableCpuCount());
  file.fileName = fileName;
  StopTurns turns(poll);
  writeSphereFile(request.sphere, file, open, &turns);
}

void driveMeshWriter(const Request& request, formats::MeshWriter& writer, StopPoll& poll) {
  const SphereSettings& settings = request.sphere;
  // Worked out once and shared by lookup, summary and lines, so that the counts given to begin
  // agree with the vertices that follow.
  const Texturing texturing = texturingOf(request.options, writer.needs());
  const ClosingNormals closing = closingNormalsOf(settings, request.options, writer.needs());
  const SphereLookup lookup(settings, texturing, closing);
  const formats::MeshSummary summary = sphereSummary(
      settings, writer.needs().bounds, texturing, [&poll] { poll.step(); }, closing);
  MeshWriterLines meshLines(writer, settings, texturing, closing);
  PolledLines lines(meshLines, poll);
  // The writer may keep the lookup's address, as PointStream does, so lookup has to live until the
  // passes are over.
  writer.begin(summary, lookup);
  generateVertices(settings, lines);
  generatePolygons(settings, lines);
  writer.finish(summary);
}

}  // namespace orbiform::library
