#pragma once

#include <array>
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
#include "worldfile/number_text.h"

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

  // Before the first line: lets the sink refuse a file of at least `bytes` that cannot fit.
  void expectAtLeast(std::uint64_t bytes);
  // " 422 ,"
  void writeCountLine(const WholeCount& count);
  // " 26 , 123 ,-13 ,"
  void writeVertexLine(const Vertex& vertex);
  // "3,0, 2 , 1 ,0," / "4, 1 , 2 , 32 , 31 ,0," / "3, 391 , 392 , 421 ,0,"
  // corners: three for the caps (the first being 0 for southCap), four for a band.
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners);
  // "2, 5 , 6 ,0,": a polygon of fewer than three corners, which other formats may hold.
  void writeShortPolygonLine(std::span<const Index> corners);
  // Flushes and commits; nothing may be written afterwards. After a FileError from any call
  // the writer may only be destroyed, which discards the file.
  void close();

 private:
  // Makes room for one more line of at most `length` characters.
  void reserve(std::size_t length);
  void flush();
  // Makes the kept polygon line anew from its kind and corners.
  void buildPolygonLine(PolygonKind kind, std::span<const Index> corners);
  // Turns the kept polygon line into the one with these corners, where each is the same as
  // before or one more and keeps its length; false where that does not hold.
  bool countUpPolygonLine(PolygonKind kind, std::span<const Index> corners);

  // The polygon line last written, CR LF included, with its corners and where each corner's
  // last digit stands: from one polygon to the next the corners mostly stay or grow by one,
  // which is cheaper to count up in the text than to convert anew.
  static constexpr std::size_t maxPolygonCorners = 4;
  struct PolygonLine {
    PolygonKind kind = PolygonKind::band;
    std::size_t cornerCount = 0;  // none kept yet
    std::array<Index, maxPolygonCorners> corners{};
    std::array<std::size_t, maxPolygonCorners> lastDigits{};
    std::size_t length = 0;
    std::array<char, 256> text{};
  };

  std::unique_ptr<ByteSink> m_sink;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_capacity = 0;
  std::size_t m_used = 0;
  PolygonLine m_polygonLine;
  // z is the same for every vertex of a ring: its list form is kept from the line before.
  // Equal values have the same text (0 and -0 included), so the key is the value.
  double m_lastZ = 0.0;
  std::size_t m_lastZLength = 3;
  std::array<char, maxListNumberLength> m_lastZText{' ', '0', ' '};
};

}  // namespace orbiform
