// STL read back, binary or text: every triangle's corners merged where their coordinates are
// bit-identical, the vertices in the order they are first met. The merged positions are held
// (12 bytes a vertex, and a table of indices), nothing per triangle.
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "wld/formats/buffered_input.h"
#include "wld/formats/mesh_reader.h"
#include "wld/hash_bits.h"

namespace orbiform::wld {
namespace {

using Corner = std::array<float, 3>;

// Gives each distinct corner an index in order of first appearance, through an open-addressed hash
// table whose slots point into one flat array of positions. StlInput fills it while reading
// vertices and looks the same corners up again while reading polygons, so both passes agree on the
// numbering. A slot holds the index plus one, and zero means empty. Equality is by bits: 0.0 and
// -0.0 are two corners.
class CornerTable {
 public:
  // The index of this corner, added when new.
  std::uint64_t indexOf(const Corner& corner) {
    // Growing before the search keeps the table at most half full, so a probe always meets an
    // empty slot or the corner itself. It also makes the first table: with no slots, the mask
    // below would be meaningless. With 1024 slots, the call after the 512th corner grows it.
    if ((m_count + 1) * 2 > m_slots.size()) {
      grow();
    }
    // The mask stands in for a remainder, which works only because the size is a power of two:
    // 1024, then doubled.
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
      // Linear probing, wrapping from the last slot to the first.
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
    // Doubling nothing gives 0, so the first call takes 1024.
    m_slots.assign(std::max<std::size_t>(old.size() * 2, 1024), 0);
    for (const std::uint32_t held : old) {
      if (held != 0) {
        Corner corner;
        std::memcpy(corner.data(), &m_positions[(held - 1) * std::size_t{3}], 12);
        // The mask has changed, so every corner needs a new place, its hash taken again from the
        // stored position. Held corners are already distinct, so the first empty slot will do
        // without a comparison.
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

// The polygons depend on the table that readVertices leaves behind, so readVertices must run
// first. Each pass rewinds the source and parses the triangles anew.
class StlInput final : public MeshInput {
 public:
  explicit StlInput(RereadableSource& source) : m_source(source) {}

  void readVertices(const VertexTaker& take) override {
    // Starts from an empty table, so a repeated call numbers the corners from 0 again.
    m_table = CornerTable();
    forEachTriangle([&](const std::array<Corner, 3>& triangle) {
      for (const Corner& corner : triangle) {
        m_table.indexOf(corner);
        // Slots are 32 bits wide and hold index plus one, so 2^32 - 1 corners is the most they can
        // tell apart. The check follows each insertion, before a further lookup could use a
        // wrapped slot.
        if (m_table.count() > 0xffffffffu) {
          throw MeshSyntaxError(0, "more than 2^32 distinct corners");
        }
      }
    });
    const std::vector<float>& positions = m_table.positions();
    for (std::size_t i = 0; i < positions.size(); i += 3) {
      take({positions[i], positions[i + 1], positions[i + 2]});
    }
  }

  void readPolygons(const PolygonTaker& take) override {
    forEachTriangle([&](const std::array<Corner, 3>& triangle) {
      // The braces evaluate left to right, and after readVertices these are lookups of known
      // corners. A triangle with two equal corners is passed on with the index repeated.
      const std::uint64_t corners[3] = {m_table.indexOf(triangle[0]), m_table.indexOf(triangle[1]),
                                        m_table.indexOf(triangle[2])};
      take(corners);
    });
  }

 private:
  template <typename F>
  void forEachTriangle(F&& f) {
    m_source.rewind();
    BufferedInput input(m_source);
    char start[84];
    const std::size_t got = input.readBytes(start, sizeof start);
    // "solid" alone does not settle it, since a binary header may begin with it too; "facet" must
    // also appear within these 84 bytes.
    const bool text = got >= 5 && std::memcmp(start, "solid", 5) == 0 &&
                      std::string_view(start, got).find("facet") != std::string_view::npos;
    // A file too short for a binary header can only be text, such as a solid without any facets.
    const bool maybeText = got >= 5 && std::memcmp(start, "solid", 5) == 0 && got < sizeof start;
    if (text || maybeText) {
      // The bytes examined above belong to the text as well, so reading starts over with a new
      // buffer.
      m_source.rewind();
      BufferedInput lines(m_source);
      readText(lines, f);
      return;
    }
    if (got < sizeof start) {
      throw MeshSyntaxError(0,
                            "expected an 84-byte header, found " + std::to_string(got) + " bytes");
    }
    std::uint32_t count;
    std::memcpy(&count, start + 80, 4);
    // The count rules: bytes after the last counted triangle are not read, and a count of 0 gives
    // no triangles.
    for (std::uint32_t i = 0; i < count; ++i) {
      char record[50];
      if (input.readBytes(record, sizeof record) != sizeof record) {
        throw MeshSyntaxError(0, "the file ends after " + std::to_string(i) + " of " +
                                     std::to_string(count) + " triangles");
      }
      std::array<Corner, 3> triangle;
      // A 50-byte record is a normal of 12 bytes, three corners of 12 each and 2 attribute bytes;
      // only the corners are taken.
      std::memcpy(triangle.data(), record + 12, 36);
      f(triangle);
    }
  }

  template <typename F>
  void readText(BufferedInput& input, F&& f) {
    std::string_view line;
    std::array<Corner, 3> triangle{};
    int corners = 0;
    while (input.readLine(line)) {
      std::string_view word;
      if (!nextWord(line, word)) {
        continue;
      }
      if (word == "vertex") {
        // Checked before storing, as a fourth vertex would index past the array.
        if (corners == 3) {
          throw MeshSyntaxError(input.lineNumber(), "expected 'endloop' after three vertices");
        }
        for (float& value : triangle[static_cast<std::size_t>(corners)]) {
          // The number must use up the whole word, so "1.5x" is refused.
          if (!nextWord(line, word) ||
              std::from_chars(word.data(), word.data() + word.size(), value).ptr !=
                  word.data() + word.size()) {
            throw MeshSyntaxError(input.lineNumber(), "expected three numbers after 'vertex'");
          }
        }
        ++corners;
      } else if (word == "endloop" || word == "endfacet") {
        // The triangle is handed on at 'endloop', and the count goes back to 0 for the next loop.
        // Lines starting with other words, such as the facet normals, are passed over.
        if (word == "endloop") {
          if (corners != 3) {
            throw MeshSyntaxError(input.lineNumber(), "expected three vertices in a loop");
          }
          f(triangle);
          corners = 0;
        }
      }
    }
  }

  RereadableSource& m_source;
  CornerTable m_table;
};

}  // namespace

std::unique_ptr<MeshInput> openStlInput(RereadableSource& source) {
  return std::make_unique<StlInput>(source);
}

}  // namespace orbiform::wld
