// OBJ read back: "v" lines for the vertices, "f" lines for the faces (indices from 1, or
// negative from the last vertex so far; texture and normal parts ignored); '#' starts a
// comment anywhere; every other line is skipped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mesh_reader.h"
#include "formats/mesh_rules.h"
#include "formats/word_reader.h"
#include "worldfile/decimal_number.h"

namespace orbiform::formats {
namespace {

class ObjInput final : public MeshInput {
 public:
  explicit ObjInput(RereadableSource& source) : m_source(source) {}

  void readVertices(const VertexTaker& take) override {
    m_source.rewind();
    WordReader input(m_source, '#');
    m_vertices = 0;
    std::string_view word;
    while (input.nextLine()) {
      if (!input.nextWord(word) || word != "v") {
        continue;
      }
      double xyz[3];
      for (double& value : xyz) {
        if (!input.nextWord(word)) {
          input.failHere("expected three numbers after 'v'");
        }
        if (const NumberVerdict verdict = readDecimal(word, value); verdict != NumberVerdict::ok) {
          input.failAtWord(numberFault(verdict, word, "a 64-bit float"));
        }
        if (m_floatsHeldBy && !fitsFloat(value)) {
          input.failAtWord(floatRangeFault(*m_floatsHeldBy, "'" + std::string(word) + "'"));
        }
      }
      take({xyz[0], xyz[1], xyz[2]});
      ++m_vertices;
    }
  }

  // One read, counting "v" lines and the corners of "f" lines, no number judged.
  MeshCounts count() override {
    m_source.rewind();
    WordReader input(m_source, '#');
    MeshCounts counts;
    std::string_view word;
    while (input.nextLine()) {
      if (!input.nextWord(word)) {
        continue;
      }
      if (word == "v") {
        ++counts.vertices;
      } else if (word == "vt") {
        m_held.texture = true;
      } else if (word == "vn") {
        m_held.normals = true;
      } else if (word == "f") {
        std::size_t corners = 0;
        while (input.nextWord(word)) {
          ++corners;
        }
        counts.takePolygon(corners);
      }
    }
    m_vertices = counts.vertices;
    return counts;
  }
  // Texture points and normals, which OBJ holds apart from the vertices.
  bool carriesVertexAttributes() const override { return m_held.texture || m_held.normals; }
  VertexExtras attributesHeld() const override { return m_held; }
  void holdCoordinatesToFloats(std::string_view holder) override { m_floatsHeldBy = holder; }

  void readPolygons(const PolygonTaker& take) override {
    m_source.rewind();
    WordReader input(m_source, '#');
    std::uint64_t seen = 0;
    std::vector<std::uint64_t> corners;
    std::string_view word;
    while (input.nextLine()) {
      if (!input.nextWord(word)) {
        continue;
      }
      if (word == "v") {
        ++seen;
        continue;
      }
      if (word != "f") {
        continue;
      }
      corners.clear();
      while (input.nextWord(word)) {
        corners.push_back(corner(input, word, seen));
      }
      if (corners.empty()) {
        input.failHere("expected a corner after 'f'");
      }
      take(corners);
    }
  }

 private:
  // A corner "i", "i/t", "i//n" or "i/t/n": i a whole number from 1, or from -1 counting back
  // from the last vertex read so far.
  std::uint64_t corner(const WordReader& input, std::string_view word, std::uint64_t seen) const {
    std::string_view number = word.substr(0, word.find('/'));
    const bool back = !number.empty() && number.front() == '-';
    if (back) {
      number.remove_prefix(1);
    }
    std::uint64_t index = 0;
    const NumberVerdict verdict = readWhole(number, index);
    if (verdict == NumberVerdict::notANumber || (verdict == NumberVerdict::ok && index == 0)) {
      input.failAtWord("expected a vertex number, a whole number from 1, found '" +
                       std::string(word) + "'");
    }
    const std::uint64_t limit = back ? seen : m_vertices;
    if (verdict != NumberVerdict::ok || index > limit) {
      input.failAtWord("face corner " + std::string(word.substr(0, word.find('/'))) +
                       " names no vertex (" +
                       (back ? std::to_string(seen) + " come before it"
                             : "the file has " + std::to_string(m_vertices)) +
                       ")");
    }
    return back ? seen - index : index - 1;
  }

  RereadableSource& m_source;
  std::uint64_t m_vertices = 0;
  VertexExtras m_held;
  std::optional<std::string_view> m_floatsHeldBy;
};

}  // namespace

std::unique_ptr<MeshInput> openObjInput(RereadableSource& source) {
  return std::make_unique<ObjInput>(source);
}

}  // namespace orbiform::formats
