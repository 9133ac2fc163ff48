/*
 * Finds, for a ring past the equator, the lines its mirror ring already has in the file, and hands
 * them out one by one so that their texts can be used again. RingPlaces holds the start of each
 * kept ring and reads bytes back; MirrorLines walks the rings in step with the lines being made,
 * looks up the mirror as a ring begins and streams its lines through a buffer. Any failure on the
 * way, such as an unknown place or a short read, only ends the mirroring, and the line is then
 * formed from its vertex. In chunks, the writing thread publishes places through two atomics that
 * the makers read.
 */
#include "run/mirror_rings.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orbiform {

std::unique_ptr<RingPlaces> RingPlaces::of(const SphereSettings& settings,
                                           const WorldFileWriter& writer, Order order) {
  if (settings.outputType == 1.0f || !linesCanBeRanged(settings)) {
    return nullptr;
  }
  // Rings 0 ... L: ring k's mirror is ring L - k, and those south of the equator have one
  // after them.
  const auto mirrored = (static_cast<std::uint64_t>(settings.latitudeLines) + 1) / 2;
  // For L = 5 the count is 3 (rings 0, 1 and 2, mirrored by 5, 4 and 3); for L = 180 it is 90, as
  // ring 90 is its own mirror.
  Descriptor reader = writer.reader();
  if (!reader.isOpen()) {
    return nullptr;
  }
  return std::unique_ptr<RingPlaces>(
      new RingPlaces(settings, writer, order, std::move(reader), mirrored));
}

RingPlaces::RingPlaces(const SphereSettings& settings, const WorldFileWriter& writer, Order order,
                       Descriptor reader, std::uint64_t mirroredRings)
    : m_layout(settings),
      m_surface(static_cast<std::uint64_t>(m_layout.surfaceVertices())),
      m_writer(writer),
      m_order(order),
      m_reader(std::move(reader)),
      m_keptRings(std::min(mirroredRings + 1, maxRings)),
      m_starts(std::make_unique<std::uint64_t[]>(m_keptRings)) {
  // Under the cap the last mirrored ring has no kept ring after it, so its end stays unknown:
  // 70000 mirrored rings give 65536 kept and 65536 mirrored.
  m_mirroredRings = std::min(mirroredRings, m_keptRings);
}

std::optional<std::uint64_t> RingPlaces::start(std::uint64_t ring) const {
  if (ring >= m_keptRings) {
    return std::nullopt;
  }
  if (m_order == Order::inOrder) {
    return ring < m_recorded ? std::optional(m_starts[ring]) : std::nullopt;
  }
  // The acquire pairs with the release in chunkWritten: a ring below m_placed has its final offset
  // in m_starts, no longer one counted from its chunk.
  if (ring >= m_placed.load(std::memory_order_acquire) || m_starts[ring] == unknown) {
    return std::nullopt;
  }
  return m_starts[ring];
}

std::size_t RingPlaces::read(std::uint64_t offset, std::span<char> out) const {
  if (m_order == Order::chunks) {
    const std::uint64_t inFile = m_inFile.load(std::memory_order_acquire);
    if (offset >= inFile) {
      return 0;
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), inFile - offset));
    return readAllAt(m_reader.get(), out.first(count), offset) == 0 ? count : 0;
  }
  // In order: the file below what the writer still holds, then its buffer.
  const std::uint64_t written = m_writer.written();
  // With 1000 bytes written, 300 of them buffered, a read of 200 at offset 600 takes 100 from the
  // file and 100 from the buffer.
  const std::uint64_t flushed = written - m_writer.buffered();
  if (offset >= written) {
    return 0;
  }
  const auto count =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), written - offset));
  const auto fromFile =
      offset < flushed ? static_cast<std::size_t>(std::min<std::uint64_t>(count, flushed - offset))
                       : 0;
  if (fromFile != 0 && readAllAt(m_reader.get(), out.first(fromFile), offset) != 0) {
    return 0;
  }
  return fromFile +
         m_writer.copyBuffered(offset + fromFile, out.subspan(fromFile, count - fromFile));
}

std::uint64_t RingPlaces::ringsBefore(std::uint64_t line) const {
  if (line >= m_surface) {
    return static_cast<std::uint64_t>(m_layout.lines()) + 1;
  }
  // A line inside a ring counts that ring too, since its first line came earlier: meridian 0 of
  // ring 3 gives 3, meridian 1 gives 4.
  const ShapeLayout::Place place = m_layout.placeOf(line);
  return static_cast<std::uint64_t>(place.ring) + (place.meridian != 0 ? 1 : 0);
}

void RingPlaces::chunkWritten(std::uint64_t first, std::uint64_t made, std::uint64_t end,
                              std::uint64_t chunkStart) {
  const std::uint64_t from = std::min(ringsBefore(first), m_keptRings);
  const std::uint64_t middle = std::min(ringsBefore(first + made), m_keptRings);
  const std::uint64_t to = std::min(ringsBefore(end), m_keptRings);
  // These rings were recorded with offsets within the chunk, so chunkStart is added, once for each
  // ring. Chunks must be reported in file order, as m_placed declares every ring below it final.
  for (std::uint64_t ring = from; ring < middle; ++ring) {
    m_starts[ring] += chunkStart;
  }
  std::fill(m_starts.get() + middle, m_starts.get() + to, unknown);
  // The byte count goes out before the ring count, so a thread that sees a ring as placed also
  // sees its bytes as readable.
  m_inFile.store(m_writer.written(), std::memory_order_release);
  m_placed.store(to, std::memory_order_release);
}

MirrorLines::MirrorLines(const SphereSettings& settings, const MeridianAngles& angles,
                         RingPlaces& places)
    : m_layout(settings),
      m_geometry(settings),
      m_angles(angles),
      m_places(places),
      m_surface(static_cast<std::uint64_t>(m_layout.surfaceVertices())),
      m_ringPoints(static_cast<std::uint64_t>(m_layout.ringPoints())),
      m_lastRing(static_cast<std::uint64_t>(m_layout.lines())),
      m_read(std::make_unique<char[]>(readSize + scanSize)) {}

void MirrorLines::startAt(std::uint64_t line, std::uint64_t lines) {
  m_mirroring = false;
  if (line >= m_surface) {
    // The axis points, after every ring.
    m_ring = m_lastRing + 1;
    m_meridian = 0;
    return;
  }
  const ShapeLayout::Place place = m_layout.placeOf(line);
  m_ring = static_cast<std::uint64_t>(place.ring);
  m_meridian = static_cast<std::uint64_t>(place.meridian);
  if (m_meridian == 0) {
    return;
  }
  // Within a ring: its mirror's lines from the same meridian on.
  ringBegins(std::nullopt);
  // The mirror's first m_meridian lines are read and dropped, so that the next one read belongs to
  // the meridian about to be made. If one is missing, the rest of the ring is formed afresh.
  m_mirroring = m_mirroring && m_meridian <= lines;
  std::span<const char> skipped;
  for (std::uint64_t meridian = 0; m_mirroring && meridian < m_meridian; ++meridian) {
    m_mirroring = nextMirrorLine(skipped);
  }
}

void MirrorLines::ringBegins(std::optional<std::uint64_t> offset) {
  m_mirroring = false;
  if (m_ring > m_lastRing) {
    // The axis points are no ring's.
    m_ringLength = 0;
    return;
  }
  const bool pole = m_layout.poleRing(static_cast<Index>(m_ring));
  m_ringLength = pole ? 1 : m_ringPoints;
  // Recording comes before the lookups below because a ring can end its own mirror: for L = 5,
  // ring 3 mirrors ring 2, whose end is the start of ring 3. A ring entered midway has no offset
  // to record.
  if (offset && m_ring < m_places.keptRings()) {
    m_places.record(m_ring, *offset);
  }
  if (2 * m_ring <= m_lastRing || pole) {
    return;
  }
  const std::uint64_t mirror = m_lastRing - m_ring;
  if (mirror >= m_places.mirroredRings() || m_layout.poleRing(static_cast<Index>(mirror))) {
    return;
  }
  const std::optional<std::uint64_t> start = m_places.start(mirror);
  if (!start) {
    return;
  }
  // A zone off the equator gives the rings other radii: every value would differ.
  m_mirrorShape = m_geometry.ring(static_cast<double>(mirror));
  const RingShape own = m_geometry.ring(static_cast<double>(m_ring));
  if (std::bit_cast<std::uint64_t>(m_mirrorShape.radius) !=
      std::bit_cast<std::uint64_t>(own.radius)) {
    return;
  }
  const std::optional<std::uint64_t> next = m_places.start(mirror + 1);
  m_readAt = *start;
  // The end only limits how much is read ahead. Without it, the count of meridians still stops the
  // mirroring at the ring's last line.
  m_readEnd = next ? *next : UINT64_MAX;
  // What the buffer held is dropped: as rings go north their mirrors go south, so the next mirror
  // starts earlier in the file.
  m_begin = 0;
  m_end = 0;
  m_mirroring = true;
}

// The line handed out points into m_read and holds only until the next call, which may move the
// bytes.
bool MirrorLines::readMirrorLine(std::span<const char>& line) {
  for (;;) {
    const char* const from = m_read.get() + m_begin;
    if (const void* found = std::memchr(from, '\n', m_end - m_begin); found != nullptr) {
      const char* const end = static_cast<const char*>(found) + 1;
      line = {from, end};
      m_begin = static_cast<std::size_t>(end - m_read.get());
      return true;
    }
    const std::size_t left = m_end - m_begin;
    // No vertex line is anywhere near as long as the buffer.
    if (m_readAt >= m_readEnd || left == readSize) {
      return false;
    }
    // The unfinished line moves to the front and the read fills in behind it: with 100 bytes left,
    // up to 65436 more are asked for. A shorter read is fine, as the loop searches again and asks
    // for the rest.
    std::memmove(m_read.get(), from, left);
    m_begin = 0;
    m_end = left;
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(readSize - left, m_readEnd - m_readAt));
    const std::size_t got = m_places.read(m_readAt, {m_read.get() + left, wanted});
    if (got == 0) {
      return false;
    }
    m_end += got;
    m_readAt += got;
  }
}

std::unique_ptr<MirroredWorldLines> MirroredWorldLines::of(const SphereSettings& settings,
                                                           WorldFileWriter& writer) {
  std::unique_ptr<RingPlaces> places = RingPlaces::of(settings, writer, RingPlaces::Order::inOrder);
  if (!places) {
    return nullptr;
  }
  return std::unique_ptr<MirroredWorldLines>(
      new MirroredWorldLines(settings, writer, std::move(places)));
}

MirroredWorldLines::MirroredWorldLines(const SphereSettings& settings, WorldFileWriter& writer,
                                       std::unique_ptr<RingPlaces> places)
    : m_writer(writer),
      m_places(std::move(places)),
      m_angles(settings),
      m_lines(settings, m_angles, *m_places) {
  // From here MirrorLines counts rings and meridians by itself, so vertex lines must be written in
  // order, from the first, with none left out.
  m_lines.startAt(0);
}

}  // namespace orbiform
