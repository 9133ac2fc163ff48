#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <span>

#include "maths/whole_count.h"
#include "mesh/counts.h"
#include "mesh/line_ranges.h"
#include "mesh/polygon_faces.h"
#include "mesh/polygon_kind.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"
#include "run/line_chunks.h"
#include "run/pass_observer.h"
#include "system/interrupts.h"

namespace orbiform {

// The passes know nothing of files, screens, signals or front ends; the write path hands them
// these.
// An interrupt check is one load and a branch, so it is made at every point and every polygon.

// Each point of the vertex pass: its line to the file unless it repeats a pole, then the
// preview's share of it, then the end of the pass if an interrupt has come.
template <typename Writer, typename Preview>
class VertexPassSink {
 public:
  VertexPassSink(Writer& writer, Preview& preview) : m_writer(writer), m_preview(preview) {}

  void acceptPoint(const Vertex& vertex, SignedIndex runningVertexCount, PointRole role) {
    if (role == PointRole::written) {
      m_writer.writeVertexLine(vertex);
    }
    m_preview.showPoint(vertex, runningVertexCount);
    throwIfInterrupted();
  }

 private:
  Writer& m_writer;
  Preview& m_preview;
};

// The points of the vertex pass for an observer, where there is one.
template <typename Observer = PassObserver>
class ObservedPoints {
 public:
  explicit ObservedPoints(Observer* observer) : m_observer(observer) {}
  void showPoint(const Vertex& vertex, SignedIndex runningVertexCount) {
    if (m_observer != nullptr) {
      m_observer->point(vertex, runningVertexCount);
    }
  }

 private:
  Observer* m_observer;
};

// Every line of both passes on its way to the writer. Every so many lines the observer gets
// its turn (a front end shows its progress line and answers its user). A line costs a count
// and a test.
template <typename Writer, typename Observer = PassObserver>
class LineTurns {
 public:
  static constexpr std::uint32_t linesPerTurn = 4096;

  LineTurns(Writer& writer, Observer* observer) : m_writer(writer), m_observer(observer) {}

  void writeCountLine(const WholeCount& count) {
    m_writer.writeCountLine(count);
    throwIfInterrupted();
  }
  void writeVertexLine(const Vertex& vertex) {
    m_writer.writeVertexLine(vertex);
    ++m_vertices;
    countLine();
  }
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_writer.writePolygonLine(kind, corners);
    ++m_polygons;
    countLine();
    throwIfInterrupted();
  }
  // A stretch of a band's polygons, each the one before with every corner one more: to a
  // writer that takes it at once in pieces that end where a turn comes, each piece counted and
  // checked for an interrupt as its last polygon would be; else polygon by polygon.
  void writeBandPolygonLines(std::span<const Index, 4> first, Index count) {
    std::array<Index, 4> corners{first[0], first[1], first[2], first[3]};
    if constexpr (!BandLinesWriter<Writer>) {
      for (Index line = 0; line < count; ++line) {
        writePolygonLine(PolygonKind::band, corners);
        for (Index& corner : corners) {
          ++corner;
        }
      }
    } else {
      while (count != 0) {
        const std::uint32_t piece =
            count < m_untilTurn ? static_cast<std::uint32_t>(count) : m_untilTurn;
        m_writer.writeBandPolygonLines(corners, piece);
        m_polygons += piece;
        countLines(piece);
        throwIfInterrupted();
        count -= piece;
        for (Index& corner : corners) {
          corner += piece;
        }
      }
    }
  }
  // A stretch of a band's cells split into triangles, as writeBandPolygonLines: pieces of whole
  // cells that end where a turn comes, a cell with a turn between its triangles one by one.
  void writeBandTriangleLines(std::span<const Index, 4> firstQuad, Index cells) {
    std::array<Index, 4> quad{firstQuad[0], firstQuad[1], firstQuad[2], firstQuad[3]};
    while (cells != 0) {
      std::uint32_t piece = 0;
      if constexpr (BandTrianglesWriter<Writer>) {
        piece = cells < m_untilTurn / 2 ? static_cast<std::uint32_t>(cells) : m_untilTurn / 2;
      }
      if (piece == 0) {
        for (int half = 0; half < 2; ++half) {
          const std::array<Index, 3> triangle = triangleOfBand(quad, half);
          writePolygonLine(ShapeLayout::kindOf(3, triangle[0]), triangle);
        }
        piece = 1;
      } else {
        if constexpr (BandTrianglesWriter<Writer>) {
          m_writer.writeBandTriangleLines(quad, piece);
        }
        m_polygons += 2 * std::uint64_t{piece};
        countLines(2 * std::uint64_t{piece});
        throwIfInterrupted();
      }
      cells -= piece;
      for (Index& corner : quad) {
        corner += piece;
      }
    }
  }
  // Lines that reach the writer another way (made ahead by LineChunks), counted as if written
  // here; a stretch of polygons gets one turn however many turns' worth it holds.
  void countVertexLine() {
    ++m_vertices;
    countLine();
  }
  void countVertexLines(std::uint64_t lines) {
    m_vertices += lines;
    countLines(lines);
  }
  // Lines before the polygons (a binary file's vertex records) take turns as lines do, and
  // count as no polygon.
  void countLeadLines(std::uint64_t lines) { countLines(lines); }
  void countPolygonLines(std::uint64_t lines) {
    m_polygons += lines;
    countLines(lines);
  }

 private:
  void countLines(std::uint64_t lines) {
    if (lines < m_untilTurn) {
      m_untilTurn -= static_cast<std::uint32_t>(lines);
      return;
    }
    m_untilTurn = linesPerTurn - static_cast<std::uint32_t>((lines - m_untilTurn) % linesPerTurn);
    takeTurn();
  }
  void countLine() {
    if (--m_untilTurn == 0) {
      m_untilTurn = linesPerTurn;
      takeTurn();
    }
  }
  void takeTurn() {
    if (m_observer != nullptr) {
      m_observer->turn(m_vertices, m_polygons);
    }
  }

  Writer& m_writer;
  Observer* m_observer;
  std::uint64_t m_vertices = 0;
  std::uint64_t m_polygons = 0;
  std::uint32_t m_untilTurn = linesPerTurn;
};

// Each point of the vertex pass when the file is made ahead by LineChunks: the first point of
// a chunk waits until the chunk has been made, so that every point reaches the preview after
// its lines (a chunk may end none, inside a point written once a texture point); then as
// VertexPassSink.
template <typename Turns, typename Preview>
class ChunkedVertexSink {
 public:
  ChunkedVertexSink(LineChunks& chunks, Turns& turns, Preview& preview)
      : m_chunks(chunks), m_turns(turns), m_preview(preview) {}

  void acceptPoint(const Vertex& vertex, SignedIndex runningVertexCount, PointRole role) {
    if (role == PointRole::written) {
      while (m_linesShown == m_chunkEnd) {
        const LineChunks::Chunk chunk = m_chunks.showNext();
        assert(chunk.pass == LineChunks::Pass::vertices);
        m_chunkEnd += chunk.lines;
      }
      ++m_linesShown;
      m_turns.countVertexLine();
    }
    m_preview.showPoint(vertex, runningVertexCount);
    throwIfInterrupted();
  }

 private:
  LineChunks& m_chunks;
  Turns& m_turns;
  Preview& m_preview;
  std::uint64_t m_linesShown = 0;
  std::uint64_t m_chunkEnd = 0;
};

// The vertex pass when the file is made ahead by LineChunks and nothing shows a point (no
// canvas on show, no presenter): the chunks are counted once made, and the preview gets the
// pass's last point alone, whose status line and totals line are all that the pass's points
// leave on such a screen. Returns the final running vertex count, as generateVertices.
template <typename Turns, typename Preview>
SignedIndex showChunkedVerticesUnseen(const SphereSettings& settings, LineChunks& chunks,
                                      Turns& turns, Preview& preview) {
  const std::uint64_t vertexLines = vertexLineCount(settings);
  for (std::uint64_t shown = 0; shown < vertexLines;) {
    const LineChunks::Chunk chunk = chunks.showNext();
    assert(chunk.pass == LineChunks::Pass::vertices);
    shown += chunk.lines;
    turns.countVertexLines(chunk.lines);
    throwIfInterrupted();
  }
  // The last point of the pass: the last axis point, or the north ring at its last meridian;
  // every ring and meridian number is exact.
  const ShapeLayout layout(settings);
  const ShapeGeometry geometry(settings);
  const double lastRing = static_cast<double>(settings.latitudeLines);
  Vertex point;
  if (layout.northAxisPoint() || layout.southAxisPoint()) {
    point = axisPoint(geometry.ring(layout.northAxisPoint() ? lastRing : 0.0),
                      geometry.wholeNumbers, geometry.placement);
  } else {
    const MeridianAngles angles(settings);
    double sinePhi;
    double cosinePhi;
    angles.of(static_cast<std::uint64_t>(layout.ringPoints()) - 1, sinePhi, cosinePhi);
    point = ringPoint(geometry.ring(lastRing), sinePhi, cosinePhi, geometry.wholeNumbers,
                      geometry.placement);
  }
  const auto points =
      static_cast<SignedIndex>(static_cast<std::uint64_t>(settings.latitudeLines) + 1) *
          static_cast<SignedIndex>(layout.ringPoints()) +
      (layout.southAxisPoint() ? 1 : 0) + (layout.northAxisPoint() ? 1 : 0);
  const SignedIndex last = runningVertexCountStart(settings) + points;
  preview.showPoint(point, last);
  return last;
}

// The polygon pass when the file is made ahead by LineChunks: each chunk counted once made,
// then the wait for the whole file.
template <typename Turns>
void showChunkedPolygons(LineChunks& chunks, Turns& turns) {
  while (!chunks.shownAll()) {
    const LineChunks::Chunk chunk = chunks.showNext();
    assert(chunk.pass == LineChunks::Pass::polygons);
    turns.countLeadLines(chunk.leadLines);
    turns.countPolygonLines(chunk.lines);
    throwIfInterrupted();
  }
  chunks.finish();
}

}  // namespace orbiform
