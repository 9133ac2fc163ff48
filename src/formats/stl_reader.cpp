// STL read back, binary or text: every triangle's corners merged where their coordinates are
// bit-identical, the vertices in the order they are first met. The merged positions are held
// (12 bytes a vertex, and a table of indices), nothing per triangle. A file is binary when its
// size is exactly what its triangle count says, whatever its first bytes; otherwise text.
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/hash_bits.h"
#include "formats/mesh_reader.h"
#include "formats/word_reader.h"
#include "worldfile/decimal_number.h"

namespace orbiform::formats {
namespace {

using Corner = std::array<float, 3>;

class CornerTable {
 public:
  // The index of this corner, added when new.
  std::uint64_t indexOf(const Corner& corner) {
    if ((m_count + 1) * 2 > m_slots.size()) {
      grow();
    }
    std::size_t slot = static_cast<std::size_t>(hash(corner)) & (m_slots.size() - 1);
    for (;;) {
      const std::uint32_t held = m_slots[slot];
      if (held == 0) {
        m_slots[slot] = static_cast<std::uint32_t>(m_count + 1);
        m_positions.insert(m_positions.end(), corner.begin(), corner.end());
        return m_count++;
      }
      if (std::memcmp(&m_positions[(held - 1) * std::size_t{3}], corner.data(), 12) == 0) {
        return held - 1;
      }
      slot = (slot + 1) & (m_slots.size() - 1);
    }
  }
  std::uint64_t count() const { return m_count; }
  const std::vector<float>& positions() const { return m_positions; }

 private:
  static std::uint64_t hash(const Corner& corner) {
    std::uint32_t bits[3];
    std::memcpy(bits, corner.data(), 12);
    return mixBits((std::uint64_t{bits[0]} << 32 | bits[1]) ^ mixBits(bits[2]));
  }
  void grow() {
    std::vector<std::uint32_t> old = std::move(m_slots);
    m_slots.assign(std::max<std::size_t>(old.size() * 2, 1024), 0);
    for (const std::uint32_t held : old) {
      if (held != 0) {
        Corner corner;
        std::memcpy(corner.data(), &m_positions[(held - 1) * std::size_t{3}], 12);
        std::size_t slot = static_cast<std::size_t>(hash(corner)) & (m_slots.size() - 1);
        while (m_slots[slot] != 0) {
          slot = (slot + 1) & (m_slots.size() - 1);
        }
        m_slots[slot] = held;
      }
    }
  }

  std::vector<std::uint32_t> m_slots;
  std::vector<float> m_positions;
  std::uint64_t m_count = 0;
};

class StlInput final : public MeshInput {
 public:
  explicit StlInput(RereadableSource& source) : m_source(source) {}

  // One read: the corner table made, the triangles counted; the vertices then come from the
  // table without another read.
  MeshCounts count() override {
    const std::uint64_t triangles = makeTable();
    return {m_table.count(), triangles};
  }

  void readVertices(const VertexTaker& take) override {
    if (!m_tableMade) {
      makeTable();
    }
    const std::vector<float>& positions = m_table.positions();
    for (std::size_t i = 0; i < positions.size(); i += 3) {
      take({positions[i], positions[i + 1], positions[i + 2]});
    }
  }

  void readPolygons(const PolygonTaker& take) override {
    forEachTriangle([&](const std::array<Corner, 3>& triangle) {
      const std::uint64_t corners[3] = {m_table.indexOf(triangle[0]), m_table.indexOf(triangle[1]),
                                        m_table.indexOf(triangle[2])};
      take(corners);
    });
  }

 private:
  // Reads every triangle into the corner table; how many there are.
  std::uint64_t makeTable() {
    m_table = CornerTable();
    std::uint64_t triangles = 0;
    forEachTriangle([&](const std::array<Corner, 3>& triangle) {
      for (const Corner& corner : triangle) {
        m_table.indexOf(corner);
        if (m_table.count() > 0xffffffffu) {
          throw MeshSyntaxError::wholeFile("more than 2^32 distinct corners");
        }
      }
      ++triangles;
    });
    m_tableMade = true;
    return triangles;
  }

  static constexpr std::uint64_t headerSize = 84;
  static constexpr std::uint64_t recordSize = 50;

  // Binary or text, by the file's size against the count it claims; for text, why it is not
  // binary, for a message.
  void decide() {
    if (m_decided) {
      return;
    }
    m_source.rewind();
    char start[headerSize];
    std::size_t got = 0;
    while (got < sizeof start) {
      const std::size_t part = m_source.read({start + got, sizeof start - got});
      if (part == 0) {
        break;
      }
      got += part;
    }
    std::uint64_t size = got;
    if (const std::optional<std::uint64_t> known = m_source.knownSize()) {
      size = *known;
    } else if (got == sizeof start) {
      std::vector<char> rest(std::size_t{1} << 16);
      for (std::size_t part; (part = m_source.read(rest)) > 0;) {
        throwIfInterrupted();
        size += part;
      }
    }
    if (got < sizeof start) {
      m_notBinary = "nor is it a binary STL: its " + std::to_string(size) +
                    " bytes are fewer than the 84 of a binary STL's header";
    } else {
      std::uint32_t count;
      std::memcpy(&count, start + 80, 4);
      m_count = count;
      const std::uint64_t wanted = headerSize + recordSize * m_count;
      m_binary = size == wanted;
      m_notBinary = "nor is it a binary STL: its " + std::to_string(size) +
                    " bytes are not the 84 + 50 x " + std::to_string(m_count) + " = " +
                    std::to_string(wanted) + " of the triangle count it claims";
    }
    m_decided = true;
  }

  template <typename F>
  void forEachTriangle(F&& f) {
    decide();
    m_source.rewind();
    WordReader input(m_source);
    if (!m_binary) {
      try {
        readText(input, f);
      } catch (const MeshSyntaxError& error) {
        throw MeshSyntaxError::atText(error.line(), error.column(),
                                      std::string(error.what()) + "; " + m_notBinary);
      }
      return;
    }
    char header[headerSize];
    input.readBytes(header, sizeof header);
    for (std::uint64_t i = 0; i < m_count; ++i) {
      char record[recordSize];
      const std::uint64_t at = input.offset();
      if (input.readBytes(record, sizeof record) != sizeof record) {
        // The size was checked: only a file that changed while read gets here.
        throw MeshSyntaxError::atByte(at, "the file ends after " + std::to_string(i) + " of " +
                                              std::to_string(m_count) + " triangles");
      }
      std::array<Corner, 3> triangle;
      std::memcpy(triangle.data(), record + 12, 36);
      for (std::size_t corner = 0; corner < 3; ++corner) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
          if (!std::isfinite(triangle[corner][axis])) {
            throw MeshSyntaxError::atByte(
                at + 12 + corner * 12 + axis * 4,
                "expected a finite coordinate, found " + std::to_string(triangle[corner][axis]));
          }
        }
      }
      f(triangle);
    }
  }

  // The three numbers after "vertex", the whole of the line's rest.
  static Corner readVertex(WordReader& input) {
    Corner corner{};
    std::string_view word;
    for (float& value : corner) {
      if (!input.nextWord(word)) {
        input.failHere("expected three numbers after 'vertex'");
      }
      if (const NumberVerdict verdict = readDecimal(word, value); verdict != NumberVerdict::ok) {
        input.failAtWord(numberFault(verdict, word, "a 32-bit float"));
      }
    }
    if (input.nextWord(word)) {
      input.failAtWord("expected the line end after three numbers, found '" + std::string(word) +
                       "'");
    }
    return corner;
  }

  // solid NAME, then facets of "facet normal ...", "outer loop", three "vertex x y z",
  // "endloop", "endfacet", then "endsolid NAME"; more solids may follow. The stored normals
  // are not read: the facet's turn is the conversion's.
  template <typename F>
  void readText(WordReader& input, F&& f) {
    enum class State { outside, inSolid, inFacet, inLoop, afterLoop };
    State state = State::outside;
    std::array<Corner, 3> triangle{};
    std::size_t corners = 0;
    std::uint64_t facetLine = 0;
    std::string_view word;
    // Refuses the word unless `met`, saying what was expected.
    auto expect = [&](bool met, std::string_view what) {
      if (!met) {
        input.failAtWord("expected " + std::string(what) + ", found '" + std::string(word) + "'");
      }
    };
    while (input.nextLine()) {
      if (!input.nextWord(word)) {
        continue;
      }
      switch (state) {
        case State::outside:
          expect(word == "solid", "'solid'");
          state = State::inSolid;
          break;
        case State::inSolid:
          expect(word == "facet" || word == "endsolid", "'facet' or 'endsolid'");
          state = word == "facet" ? State::inFacet : State::outside;
          facetLine = input.line();
          break;
        case State::inFacet:
          expect(word == "outer" && input.nextWord(word) && word == "loop", "'outer loop'");
          state = State::inLoop;
          corners = 0;
          break;
        case State::inLoop:
          expect(word == "vertex" || word == "endloop", "'vertex' or 'endloop'");
          if (word == "vertex") {
            expect(corners < 3, "'endloop' after three vertices");
            triangle[corners++] = readVertex(input);
          } else {
            expect(corners == 3, "three vertices before 'endloop'");
            state = State::afterLoop;
          }
          break;
        case State::afterLoop:
          expect(word == "endfacet", "'endfacet'");
          f(triangle);
          state = State::inSolid;
          break;
      }
    }
    requireWholeText(input, state == State::outside, state == State::inSolid, facetLine);
  }

  // The end of the text: after a solid, or a solid's facets, never inside a facet.
  static void requireWholeText(const WordReader& input, bool outside, bool inSolid,
                               std::uint64_t facetLine) {
    if (outside && input.line() == 0) {
      throw MeshSyntaxError::atText(1, 1, "expected 'solid', found the end of the file");
    }
    if (!outside && !inSolid) {
      input.failAtEnd("expected the rest of the facet that starts on line " +
                      std::to_string(facetLine) + ", found the end of the file");
    }
  }

  RereadableSource& m_source;
  CornerTable m_table;
  bool m_tableMade = false;
  bool m_decided = false;
  bool m_binary = false;
  std::uint64_t m_count = 0;
  std::string m_notBinary;
};

}  // namespace

std::unique_ptr<MeshInput> openStlInput(RereadableSource& source) {
  return std::make_unique<StlInput>(source);
}

}  // namespace orbiform::formats
