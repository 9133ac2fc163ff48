#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "maths/whole_count.h"
#include "mesh/polygon_kind.h"
#include "mesh/vertex.h"
#include "system/byte_sink.h"
#include "worldfile/world_file_lines.h"

namespace orbiform {

inline constexpr std::string_view worldFileName = "DAZAZOVO.WLD";

// Writes the world file line by line into one fixed-size buffer that flushes to its sink,
// so memory does not grow with the mesh. Every line ends with CR LF. Failures of the sink
// come out as FileError; an unclosed writer leaves nothing behind.
class WorldFileWriter {
 public:
  static constexpr std::size_t defaultBufferSize = std::size_t{1} << 18;

  using SinkOpener = std::function<std::unique_ptr<ByteSink>()>;

  // A bufferSize too small for the longest line (under 1 KB) is raised to it.
  explicit WorldFileWriter(std::unique_ptr<ByteSink> sink,
                           std::size_t bufferSize = defaultBufferSize);
  // Takes its buffer before it opens the sink: a run short of memory fails before any file
  // exists.
  explicit WorldFileWriter(const SinkOpener& openSink, std::size_t bufferSize = defaultBufferSize);

  WorldFileWriter(WorldFileWriter&&) noexcept;
  WorldFileWriter& operator=(WorldFileWriter&&) noexcept;
  ~WorldFileWriter();

  // Whether its sink may only be written from the run's thread (ByteSink::writesInPlace).
  bool writesInPlace() const { return m_sink->writesInPlace(); }
  // Before the first line: lets the sink refuse a file of at least `bytes` that cannot fit.
  void expectAtLeast(std::uint64_t bytes);
  // " 422 ,"
  void writeCountLine(const WholeCount& count);
  // " 26 , 123 ,-13 ,"
  void writeVertexLine(const Vertex& vertex);
  // "3,0, 2 , 1 ,0," / "4, 1 , 2 , 32 , 31 ,0," / "3, 391 , 392 , 421 ,0,"
  // corners: three for the caps (the first being 0 for southCap), four for a band.
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners);
  // The band lines of `count` polygons, the first of corners `first`, each next one more at
  // every corner: the lines writePolygonLine writes for them.
  void writeBandPolygonLines(std::span<const Index, 4> first, Index count);
  // The triangles of `cells` band cells, the first cell's quadrilateral `firstQuad`, each next
  // one more at every corner: each cell's two triangles as writePolygonLine writes them.
  void writeBandTriangleLines(std::span<const Index, 4> firstQuad, Index cells);
  // "2, 5 , 6 ,0,": a polygon of fewer than three corners, which other formats may hold.
  void writeShortPolygonLine(std::span<const Index> corners);
  // " 26 , 123 ,-13 ," as make(out, offset, lines) writes it at out and returns its end: out
  // the room for the longest vertex line, offset where the line stands in the file, lines the
  // writer's own maker of lines.
  template <typename Make>
  void writeVertexLineBy(Make&& make) {
    reserve(WorldFileLines::maxVertexLineLength);
    char* const out = m_buffer.get() + m_used;
    m_used += static_cast<std::size_t>(make(out, m_flushed + m_used, m_lines) - out);
  }
  // Whole lines made elsewhere (by WorldFileLines), passed on in order after what is buffered.
  void writeLines(std::span<const char> lines);
  // The bytes written so far, buffered or not.
  std::uint64_t written() const { return m_flushed + m_used; }
  // The sink's reader of the bytes it holds (ByteSink::reader).
  Descriptor reader() const { return m_sink->reader(); }
  // Of the bytes at offset, those that are still in the buffer (the ones from written() -
  // buffered() on): copied to out as far as it takes them; how many.
  std::uint64_t buffered() const { return m_used; }
  std::size_t copyBuffered(std::uint64_t offset, std::span<char> out) const;
  // Flushes and commits; nothing may be written afterwards. After a FileError from any call
  // the writer may only be destroyed, which discards the file.
  void close();

 private:
  // Makes room for one more line of at most `length` characters.
  void reserve(std::size_t length);
  void flush();

  std::unique_ptr<ByteSink> m_sink;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_capacity = 0;
  std::size_t m_used = 0;
  std::uint64_t m_flushed = 0;  // bytes handed to the sink
  WorldFileLines m_lines;
};

}  // namespace orbiform
