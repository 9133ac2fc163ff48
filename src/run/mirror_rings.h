#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "mesh/line_ranges.h"
#include "mesh/shape_layout.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"
#include "system/descriptor.h"
#include "worldfile/world_file_lines.h"
#include "worldfile/world_file_writer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbiform {

// A ring north of the equator has the radius of its mirror ring south of it, bit for bit,
// so its x and y texts are the mirror's, already in the file: reading them back costs less
// than forming them again (not so for whole numbers, which cost little). RingPlaces keeps
// where the southern rings' lines start in the file, for the first maxRings rings, and reads
// the file back; each thread's MirrorLines takes a northern line's x and y texts from its
// mirror's line where the bits of both are the same, and forms them otherwise.
class RingPlaces {
 public:
  // 8 bytes a ring: half a MiB at most.
  static constexpr std::uint64_t maxRings = 65536;

  // How the lines reach the file: in order through the writer on one thread, whose buffer
  // is read back too; or in chunks made ahead, each ring's place known once its chunk is
  // written (chunkWritten).
  enum class Order { inOrder, chunks };

  // None where nothing would be taken: whole numbers, settings that cannot be ranged, or a
  // file that cannot be read back.
  static std::unique_ptr<RingPlaces> of(const SphereSettings& settings,
                                        const WorldFileWriter& writer, Order order);

  // The southern rings whose places are kept (their mirrors' lines take their texts), and the
  // ring after them, whose start ends the last one.
  std::uint64_t keptRings() const { return m_keptRings; }
  std::uint64_t mirroredRings() const { return m_mirroredRings; }

  // Ring r's first line stands at `offset`: the file's, or in chunks the chunk's own.
  void record(std::uint64_t ring, std::uint64_t offset) {
    m_starts[ring] = offset;
    if (m_order == Order::inOrder) {
      m_recorded = ring + 1;
    }
  }
  // Where ring r's first line stands in the file, once it is there.
  std::optional<std::uint64_t> start(std::uint64_t ring) const;
  // The bytes at offset that are in the file, as many as out takes: how many (0 where the
  // read fails: the lines are then formed afresh).
  std::size_t read(std::uint64_t offset, std::span<char> out) const;

  // In chunks, on the writing thread: lines first ... end - 1 of the vertex pass are in the
  // file, the first `made` of them from a buffer whose bytes start at chunkStart in it (the
  // rest written by the writer itself, whose rings' places are not known).
  void chunkWritten(std::uint64_t first, std::uint64_t made, std::uint64_t end,
                    std::uint64_t chunkStart);

 private:
  RingPlaces(const SphereSettings& settings, const WorldFileWriter& writer, Order order,
             Descriptor reader, std::uint64_t mirroredRings);
  // Rings whose first line is before vertex line `line`.
  std::uint64_t ringsBefore(std::uint64_t line) const;

  static constexpr std::uint64_t unknown = UINT64_MAX;

  ShapeLayout m_layout;
  std::uint64_t m_surface;
  const WorldFileWriter& m_writer;  // in order: its buffer and its count of bytes
  Order m_order;
  Descriptor m_reader;
  std::uint64_t m_mirroredRings;
  std::uint64_t m_keptRings;
  std::unique_ptr<std::uint64_t[]> m_starts;
  std::uint64_t m_recorded = 0;  // in order
  // In chunks: the rings whose places are final, and the bytes in the file.
  std::atomic<std::uint64_t> m_placed{0};
  std::atomic<std::uint64_t> m_inFile{0};
};

// One thread's vertex lines, in order from a given line on, each northern ring's x and y
// texts taken from its mirror's lines where RingPlaces has them and every value's bits are
// the mirror's.
class MirrorLines {
 public:
  MirrorLines(const SphereSettings& settings, const MeridianAngles& angles, RingPlaces& places);

  // The next line made is vertex line `line`, of a stretch of `lines`: within a ring, its
  // mirror's lines are passed over to the same meridian only where they are no more than the
  // stretch's, so that no stretch reads more than about its own length again.
  void startAt(std::uint64_t line, std::uint64_t lines = UINT64_MAX);
  // The next line, of vertex, at out, which stands at `offset` as RingPlaces::record counts.
  char* line(WorldFileLines& lines, char* out, const Vertex& vertex, std::uint64_t offset) {
    if (m_meridian == 0) {
      ringBegins(offset);
    }
    char* end = m_mirroring ? mirrored(lines, out, vertex) : nullptr;
    if (end == nullptr) {
      end = lines.vertexLine(out, vertex);
    }
    if (++m_meridian == m_ringLength) {
      m_meridian = 0;
      ++m_ring;
    }
    return end;
  }

 private:
  // Ring m_ring begins, at offset where its first line is made here.
  void ringBegins(std::optional<std::uint64_t> offset);
  char* mirrored(WorldFileLines& lines, char* out, const Vertex& vertex) {
    std::span<const char> mirrorLine;
    if (!nextMirrorLine(mirrorLine)) {
      m_mirroring = false;
      return nullptr;
    }
    double sinePhi;
    double cosinePhi;
    m_angles.of(m_meridian, sinePhi, cosinePhi);
    // ringPoint's, of texts that are not whole, here where the pass inlines it.
    const Vertex mirror = m_geometry.placement.apply(
        {sinePhi * m_mirrorShape.radius, cosinePhi * m_mirrorShape.radius, m_mirrorShape.height});
    // The texts are the mirror's only for the same bits.
    if (std::bit_cast<std::uint64_t>(mirror.x) != std::bit_cast<std::uint64_t>(vertex.x) ||
        std::bit_cast<std::uint64_t>(mirror.y) != std::bit_cast<std::uint64_t>(vertex.y)) {
      return nullptr;
    }
    char* const end = lines.mirroredVertexLine(out, vertex, mirrorLine, mirror.z);
    if (end == nullptr) {
      m_mirroring = false;
    }
    return end;
  }
  // The mirror ring's next line, CR LF included; false where it is not all in the file.
  bool nextMirrorLine(std::span<const char>& line) {
#if defined(__SSE2__)
    // Most lines end within the next 64 bytes: found by four compares, not by a call. The
    // bytes past what is held are the buffer's own, and passed over.
    const char* const start = m_read.get() + m_begin;
    const __m128i newline = _mm_set1_epi8('\n');
    std::uint64_t found = 0;
    for (std::size_t part = 0; part < scanSize / 16; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 16 * part));
      found |= static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline))))
               << (16 * part);
    }
    const std::size_t held = m_end - m_begin;
    if (held < scanSize) {
      found &= (std::uint64_t{1} << held) - 1;
    }
    if (found != 0) {
      const auto length = static_cast<std::size_t>(std::countr_zero(found)) + 1;
      line = {start, length};
      m_begin += length;
      return true;
    }
#endif
    return readMirrorLine(line);
  }
  // nextMirrorLine past what the buffer holds: read on from the file.
  bool readMirrorLine(std::span<const char>& line);

  // Where a ring's lines are read back from in pieces; far longer than any line. The buffer
  // has scanSize bytes more, that a scan may read past what it holds.
  static constexpr std::size_t readSize = std::size_t{64} << 10;
  static constexpr std::size_t scanSize = 64;

  ShapeLayout m_layout;
  ShapeGeometry m_geometry;
  const MeridianAngles& m_angles;
  RingPlaces& m_places;
  std::uint64_t m_surface;
  std::uint64_t m_ringPoints;
  std::uint64_t m_lastRing;
  std::uint64_t m_ring = 0;
  std::uint64_t m_meridian = 0;
  std::uint64_t m_ringLength = 0;  // lines of m_ring: 1 for a pole, none past the rings

  bool m_mirroring = false;
  RingShape m_mirrorShape{};
  std::unique_ptr<char[]> m_read;
  std::size_t m_begin = 0;      // the next mirror line in m_read
  std::size_t m_end = 0;        // the end of what m_read holds
  std::uint64_t m_readAt = 0;   // the file's offset of m_read's end
  std::uint64_t m_readEnd = 0;  // where the mirror ring ends in the file, or further
};

// The world file's lines in order on one thread, through its writer, the vertex lines from
// the mirror's texts where they serve.
class MirroredWorldLines {
 public:
  // None where the settings or the file let no text be taken.
  static std::unique_ptr<MirroredWorldLines> of(const SphereSettings& settings,
                                                WorldFileWriter& writer);

  void writeCountLine(const WholeCount& count) { m_writer.writeCountLine(count); }
  void writeVertexLine(const Vertex& vertex) {
    m_writer.writeVertexLineBy([&](char* out, std::uint64_t offset, WorldFileLines& lines) {
      return m_lines.line(lines, out, vertex, offset);
    });
  }
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_writer.writePolygonLine(kind, corners);
  }
  // A band's stretches of polygons, as the writer takes them at once.
  void writeBandPolygonLines(std::span<const Index, 4> first, Index count) {
    m_writer.writeBandPolygonLines(first, count);
  }
  void writeBandTriangleLines(std::span<const Index, 4> firstQuad, Index cells) {
    m_writer.writeBandTriangleLines(firstQuad, cells);
  }

 private:
  MirroredWorldLines(const SphereSettings& settings, WorldFileWriter& writer,
                     std::unique_ptr<RingPlaces> places);

  WorldFileWriter& m_writer;
  std::unique_ptr<RingPlaces> m_places;
  MeridianAngles m_angles;
  MirrorLines m_lines;
};

}  // namespace orbiform
