#pragma once

// The write path's sequence as templates over the observer: writeSphereFile's own, and a
// caller's whose observer is a final class, so that its calls at every point are direct.
#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>

#include "formats/convert_error.h"
#include "maths/rounding.h"
#include "mesh/counts.h"
#include "mesh/line_ranges.h"
#include "mesh/polygon_faces.h"
#include "run/mesh_chunks.h"
#include "run/mirror_rings.h"
#include "run/pass_wiring.h"
#include "run/sphere_file.h"
#include "run/sphere_mesh.h"
#include "system/file_error.h"
#include "worldfile/number_text.h"
#include "worldfile/world_file_size.h"

namespace orbiform {
namespace sphere_file {

// Workers for the file's lines, kept only where they could start; a sink that writes in place
// is written from the calling thread.
template <typename... File>
void startChunks(std::optional<LineChunks>& chunks, bool inPlace, const SphereFileRequest& request,
                 File&... file) {
  chunks.emplace(file..., request.lineWorkers, request.chunkShape,
                 inPlace ? LineChunks::Writes::onRunThread : LineChunks::Writes::onOwnThread);
  if (!chunks->started()) {
    chunks.reset();
  }
}

// The world file, through worldfile/'s writer: its counts are exact whole numbers of any size.
class WorldFileTarget {
 public:
  WorldFileTarget(const SphereSettings& settings, const SinkOpener& open)
      : m_settings(settings), m_writer(open) {}

  // A file that cannot fit is refused now, not after a long pass.
  void judge() {
    // The whole sphere's corners are known; any other shape's polygons are counted at their
    // shortest.
    const bool wholeSphere = m_settings.shape.wholeZone() && m_settings.shape.wholeTurn();
    m_writer.expectAtLeast(
        wholeSphere ? leastWorldFileSize(vertexCount(m_settings), polygonTotal(m_settings),
                                         WholeCount::fromWholeFloat(m_settings.longitudeLines),
                                         m_settings.triangles)
                    : leastMeshWorldFileSize(vertexCount(m_settings), polygonTotal(m_settings)));
  }
  WorldFileWriter& lines() { return m_writer; }
  // write(lines) with the lines written in order on this thread: the mirror's texts taken
  // where they serve. Either takes a band's polygons as stretches, counted up as words.
  static_assert(BandLinesWriter<MirroredWorldLines> && BandTrianglesWriter<MirroredWorldLines> &&
                BandLinesWriter<WorldFileWriter> && BandTrianglesWriter<WorldFileWriter>);
  template <typename Write>
  auto inOrder(Write&& write) {
    if (std::unique_ptr<MirroredWorldLines> mirrored =
            MirroredWorldLines::of(m_settings, m_writer)) {
      return write(*mirrored);
    }
    return write(m_writer);
  }
  void chunks(std::optional<LineChunks>& chunks, const SphereFileRequest& request) {
    startChunks(chunks, m_writer.writesInPlace(), request, m_settings, m_writer);
  }
  void begin() {}
  void finish() {}
  void finishChunks() {}
  void commit() { m_writer.close(); }

 private:
  const SphereSettings& m_settings;
  WorldFileWriter m_writer;
};

// Any other format, through its row's mesh writer.
class MeshFileTarget {
 public:
  MeshFileTarget(const SphereSettings& settings, const formats::FormatRow& row,
                 const formats::WriterOptions& options, const SinkOpener& open,
                 PassObserver* observer)
      : m_settings(settings),
        m_row(row),
        m_options(options),
        m_sink(open()),
        m_writer(row.makeWriter(*m_sink, options)),
        m_texturing(texturingOf(options, row.needsOf(options))),
        m_closing(closingNormalsOf(settings, options, row.needsOf(options))),
        m_lookup(settings, m_texturing, m_closing),
        m_summary(sphereSummary(settings, false, m_texturing, {}, m_closing)),
        m_lines(*m_writer, settings, m_texturing, m_closing),
        m_observer(observer) {}

  // The format's limits judge the counts alone, at once, before the bounds' pass of the
  // vertices.
  void judge() {
    if (m_row.requireFits != nullptr) {
      m_row.requireFits(m_summary, m_options);
    }
    m_sink->expectAtLeast(m_row.leastSize(m_summary, m_options));
    if (m_row.needsOf(m_options).bounds) {
      std::function<void()> eachVertex;
      if (m_observer != nullptr) {
        eachVertex = [this] { m_observer->boundsPoint(); };
      }
      m_summary = sphereSummary(m_settings, true, m_texturing, eachVertex, m_closing);
    }
  }
  MeshWriterLines& lines() { return m_lines; }
  template <typename Write>
  auto inOrder(Write&& write) {
    return write(m_lines);
  }
  // Only where the row makes lines ahead.
  void chunks(std::optional<LineChunks>& chunks, const SphereFileRequest& request) {
    // The closing faces' own vertices or normals come after the pass's: not made ahead.
    if (formats::linesMadeAhead(m_row, m_options) && m_closing == ClosingNormals::shared) {
      m_file.emplace(m_settings, m_row, m_options, m_summary, *m_sink);
      startChunks(chunks, m_sink->writesInPlace(), request, *m_file);
    }
  }
  void begin() { m_writer->begin(m_summary, m_lookup); }
  void finish() { m_writer->finish(m_summary); }
  void finishChunks() { m_file->finish(); }
  void commit() { m_sink->commit(); }

 private:
  const SphereSettings& m_settings;
  const formats::FormatRow& m_row;
  formats::WriterOptions m_options;
  std::unique_ptr<ByteSink> m_sink;
  std::unique_ptr<formats::MeshWriter> m_writer;
  Texturing m_texturing;
  ClosingNormals m_closing;
  SphereLookup m_lookup;
  formats::MeshSummary m_summary;
  MeshWriterLines m_lines;
  PassObserver* m_observer;
  std::optional<MeshFileChunks> m_file;
};

// The passes in order on the calling thread alone, into any writer of lines; returns the
// final running vertex count.
template <typename Lines, typename Observer>
SignedIndex writeInOrder(const SphereSettings& settings, Lines& lines, Observer* observer) {
  lines.writeCountLine(vertexCount(settings));
  if (observer != nullptr) {
    observer->vertexPassBegins();
  }
  ObservedPoints<Observer> preview(observer);
  VertexPassSink points(lines, preview);
  const SignedIndex vertexTotal = generateVertices(settings, points);
  if (observer != nullptr) {
    observer->vertexPassEnds();
  }
  generatePolygons(settings, lines);
  return vertexTotal;
}

// The passes for the observer as the chunks are made; returns the final running vertex count.
template <typename Lines, typename Observer>
SignedIndex showChunks(const SphereSettings& settings, LineChunks& chunks, Lines& lines,
                       Observer* observer) {
  if (observer != nullptr) {
    observer->vertexPassBegins();
  }
  ObservedPoints<Observer> preview(observer);
  SignedIndex vertexTotal;
  if (observer == nullptr || !observer->showsEveryPoint()) {
    vertexTotal = showChunkedVerticesUnseen(settings, chunks, lines, preview);
  } else {
    ChunkedVertexSink points(chunks, lines, preview);
    vertexTotal = generateVertices(settings, points);
  }
  if (observer != nullptr) {
    observer->vertexPassEnds();
  }
  showChunkedPolygons(chunks, lines);
  return vertexTotal;
}

// The one sequence every format's file takes: judged, then its lines in order, made ahead by
// workers where the settings and the row allow it, written from a thread of their own unless
// the sink must be written from the calling thread; then committed.
template <typename Target, typename Observer>
SignedIndex writeThrough(Target& target, const SphereSettings& settings,
                         const SphereFileRequest& request, Observer* observer) {
  target.judge();
  std::optional<LineChunks> chunks;
  if (request.lineWorkers > 0 && linesCanBeRanged(settings)) {
    target.chunks(chunks, request);
  }
  SignedIndex vertexTotal;
  if (chunks) {
    using Lines = std::remove_reference_t<decltype(target.lines())>;
    LineTurns<Lines, Observer> lines(target.lines(), observer);
    vertexTotal = showChunks(settings, *chunks, lines, observer);
    target.finishChunks();
  } else {
    target.begin();
    vertexTotal = target.inOrder([&](auto& targetLines) {
      using Lines = std::remove_reference_t<decltype(targetLines)>;
      LineTurns<Lines, Observer> lines(targetLines, observer);
      return writeInOrder(settings, lines, observer);
    });
    target.finish();
  }
  if (observer != nullptr) {
    observer->passesEnd();
  }
  // Saved before the caller says so: a file that fails at its last step is not saved.
  target.commit();
  return vertexTotal;
}

// A shape whose coordinates reach beyond the 32-bit float range, where the file holds them as
// 32-bit floats (STL, glTF, a world file of output type 2): refused before anything is opened.
inline void requireFloatRange(const SphereSettings& settings, const SphereFileRequest& request) {
  const formats::FormatRow& row = formats::rowOf(request.format);
  const bool floats = row.makeWriter != nullptr ? row.floatPositions : settings.outputType == 2.0f;
  const double extent = largestExtent(settings);
  if (floats && std::isinf(nearestFloat(extent))) {
    const std::string holder =
        row.makeWriter != nullptr ? std::string(row.shown) : std::string("output type 2");
    std::string reach = formatPlainNumber(extent);
    reach.erase(0, reach.find_first_not_of(' '));
    throw FileError("Cannot save " + request.fileName + ": the shape reaches " + reach +
                    ", beyond the 32-bit floats of " + holder);
  }
}

}  // namespace sphere_file

// writeSphereFile for an observer of a known type.
template <typename Observer>
SignedIndex writeSphereFileWith(const SphereSettings& settings, const SphereFileRequest& request,
                                const SinkOpener& open, Observer* observer) {
  sphere_file::requireFloatRange(settings, request);
  const formats::FormatRow& row = formats::rowOf(request.format);
  if (row.makeWriter == nullptr) {
    sphere_file::WorldFileTarget world(settings, open);
    return sphere_file::writeThrough(world, settings, request, observer);
  }
  try {
    sphere_file::MeshFileTarget mesh(settings, row, request.options, open, observer);
    return sphere_file::writeThrough(mesh, settings, request, observer);
  } catch (const formats::ConvertError& error) {
    throw FileError("Cannot save " + request.fileName + ": " + error.what());
  }
}

}  // namespace orbiform
