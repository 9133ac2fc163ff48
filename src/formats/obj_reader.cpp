// OBJ read back: "v" lines for the vertices, "f" lines for the faces (indices from 1, or
// negative from the last vertex so far); '#' starts a comment anywhere; every other line is
// skipped. The faces' texture and normal parts are read past, except by a conversion that
// carries them: then "vt" and "vn" lines give the values, and each distinct corner is a vertex.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "formats/corner_triples.h"
#include "formats/input_changed.h"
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
    m_texturePoints = 0;
    m_normals = 0;
    m_corners = 0;
    std::string_view word;
    while (input.nextLine()) {
      if (!input.nextWord(word)) {
        continue;
      }
      if (word == "v") {
        ++counts.vertices;
      } else if (word == "vt") {
        m_held.texture = true;
        ++m_texturePoints;
      } else if (word == "vn") {
        m_held.normals = true;
        ++m_normals;
      } else if (word == "f") {
        std::size_t corners = 0;
        while (input.nextWord(word)) {
          ++corners;
          ++m_corners;
          const std::array<std::string_view, 3> parts = partsOf(word);
          m_named.texture = m_named.texture || !parts[1].empty();
          m_named.normals = m_named.normals || !parts[2].empty();
        }
        counts.takePolygon(corners);
      }
    }
    m_vertices = counts.vertices;
    return counts;
  }

  // Those the faces' corners name.
  VertexExtras extrasByVertex() const override { return m_named; }

  // One read of the faces, every corner judged whole: the distinct corners become the
  // vertices.
  MeshCounts carry(const VertexExtras& kept, const MeshCounts& counted) override {
    m_kept = {kept.texture && m_named.texture, kept.normals && m_named.normals};
    if (!m_kept.texture && !m_kept.normals) {
      return counted;
    }
    // 32-bit numbers where no line count or place reaches the widest, which stands for none.
    constexpr std::uint64_t widest = std::numeric_limits<std::uint32_t>::max();
    if (m_vertices < widest && m_texturePoints < widest && m_normals < widest &&
        m_corners <= widest) {
      m_triples.emplace<CornerTriples<std::uint32_t>>();
    } else {
      m_triples.emplace<CornerTriples<std::uint64_t>>();
    }
    MeshCounts counts = counted;
    withTriples([&](auto& triples) {
      std::uint64_t corners = 0;
      forEachCorner([&](const CornerParts& parts) {
        // More than were counted: the places might not fit.
        if (++corners > m_corners) {
          throw InputChanged();
        }
        triples.add(parts);
      });
      triples.finish();
      counts.vertices = triples.size();
    });
    return counts;
  }

  // The texture points and normals the corners name, in one read; then the vertices, each as
  // often as its distinct corners, in a second.
  void readVerticesWithExtras(const VertexTaker& take, ExtrasSink& extras) override {
    if (!carrying()) {
      readVertices(take);
      return;
    }
    withTriples([&](const auto& triples) {
      readCarriedValues(triples, extras);
      std::uint64_t next = 0;
      std::uint64_t vertex = 0;
      readVertices([&](const Vertex& position) {
        for (; next < triples.size() && triples[next].vertex == vertex; ++next) {
          take(position);
        }
        ++vertex;
      });
    });
  }
  // Texture points and normals, which OBJ holds apart from the vertices.
  bool carriesVertexAttributes() const override { return m_held.texture || m_held.normals; }
  VertexExtras attributesHeld() const override { return m_held; }
  void holdCoordinatesToFloats(std::string_view holder) override { m_floatsHeldBy = holder; }

  void readPolygons(const PolygonTaker& take) override {
    std::vector<std::uint64_t> corners;
    if (carrying()) {
      // Each corner the vertex its triple became.
      withTriples([&](const auto& triples) {
        forEachCorner(
            [&](const CornerParts& parts) {
              const std::uint64_t place = triples.placeOf(parts);
              if (place == triples.noPlace) {
                throw InputChanged();
              }
              corners.push_back(place);
            },
            [&] {
              take(corners);
              corners.clear();
            });
      });
      return;
    }
    m_source.rewind();
    WordReader input(m_source, '#');
    std::uint64_t seen = 0;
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
  // A corner's vertex, texture and normal parts; a part it lacks is empty.
  static std::array<std::string_view, 3> partsOf(std::string_view word) {
    std::array<std::string_view, 3> parts{word, {}, {}};
    const std::size_t first = word.find('/');
    if (first == std::string_view::npos) {
      return parts;
    }
    parts[0] = word.substr(0, first);
    const std::size_t second = word.find('/', first + 1);
    parts[1] =
        word.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
    if (second != std::string_view::npos) {
      parts[2] = word.substr(second + 1);
    }
    return parts;
  }

  // Every corner of every face as the triple it names of what is carried, each part judged,
  // in one read; `faceDone` after each face's last.
  template <typename Take, typename FaceDone = void (*)()>
  void forEachCorner(
      Take&& take, FaceDone&& faceDone = [] {}) {
    m_source.rewind();
    WordReader input(m_source, '#');
    std::array<std::uint64_t, 3> seen{};  // v, vt and vn lines so far
    std::string_view word;
    while (input.nextLine()) {
      if (!input.nextWord(word)) {
        continue;
      }
      if (word == "v" || word == "vt" || word == "vn") {
        ++seen[word.size() == 1 ? 0 : word[1] == 't' ? 1 : 2];
        continue;
      }
      if (word != "f") {
        continue;
      }
      bool any = false;
      while (input.nextWord(word)) {
        any = true;
        const std::array<std::string_view, 3> parts = partsOf(word);
        CornerParts triple;
        triple.vertex = corner(input, word, seen[0]);
        if (m_kept.texture) {
          triple.texture = part(input, word, parts[1], seen[1], m_texturePoints, "texture point");
        }
        if (m_kept.normals) {
          triple.normal = part(input, word, parts[2], seen[2], m_normals, "normal");
        }
        take(triple);
      }
      if (!any) {
        input.failHere("expected a corner after 'f'");
      }
      faceDone();
    }
  }

  // A corner's texture point or normal, counted as its vertex is; every corner names one
  // where any does.
  static std::uint64_t part(const WordReader& input, std::string_view word, std::string_view text,
                            std::uint64_t seen, std::uint64_t total, const char* what) {
    if (text.empty()) {
      input.failAtWord("face corner '" + std::string(word) + "' names no " + what +
                       ", though other corners do");
    }
    const bool back = text.front() == '-';
    if (back) {
      text.remove_prefix(1);
    }
    std::uint64_t index = 0;
    const NumberVerdict verdict = readWhole(text, index);
    if (verdict == NumberVerdict::notANumber || (verdict == NumberVerdict::ok && index == 0)) {
      input.failAtWord(std::string("expected a ") + what +
                       " number, a whole number from 1, found '" + std::string(word) + "'");
    }
    const std::uint64_t limit = back ? seen : total;
    if (verdict != NumberVerdict::ok || index > limit) {
      input.failAtWord("face corner '" + std::string(word) + "' names no " + what + " (" +
                       (back ? std::to_string(seen) + " come before it"
                             : "the file has " + std::to_string(total)) +
                       ")");
    }
    return back ? seen - index : index - 1;
  }

  bool carrying() const { return !std::holds_alternative<std::monostate>(m_triples); }
  template <typename Visit>
  void withTriples(Visit&& visit) {
    if (auto* narrow = std::get_if<CornerTriples<std::uint32_t>>(&m_triples)) {
      visit(*narrow);
    } else {
      visit(std::get<CornerTriples<std::uint64_t>>(m_triples));
    }
  }

  // The "vt" and "vn" values the corners name, each judged as a 32-bit float and handed to
  // every place that names it as it is read, so that none is held here; the others are read
  // past.
  template <typename Triples>
  void readCarriedValues(const Triples& triples, ExtrasSink& extras) {
    using Index = std::remove_cv_t<decltype(Triples::none)>;
    using Triple = typename Triples::Triple;
    const std::vector<Index> byTexture =
        m_kept.texture ? triples.placesBy(&Triple::texture) : std::vector<Index>{};
    const std::vector<Index> byNormal =
        m_kept.normals ? triples.placesBy(&Triple::normal) : std::vector<Index>{};
    std::size_t nextTexture = 0;
    std::size_t nextNormal = 0;
    // Whether the next place in `places` names `value`.
    const auto names = [&](const std::vector<Index>& places, std::size_t next, Index Triple::*part,
                           std::uint64_t value) {
      return next < places.size() && triples[places[next]].*part == value;
    };
    m_source.rewind();
    WordReader input(m_source, '#');
    std::uint64_t texture = 0;
    std::uint64_t normal = 0;
    std::string_view word;
    float values[3];
    while (input.nextLine()) {
      if (!input.nextWord(word)) {
        continue;
      }
      // A file that holds more than it was counted with has changed.
      if ((word == "vt" && texture == m_texturePoints) || (word == "vn" && normal == m_normals)) {
        throw InputChanged();
      }
      if (word == "vt") {
        if (names(byTexture, nextTexture, &Triple::texture, texture)) {
          readFloats(input, values, 2, "'vt'");
          do {
            extras.setTexture(byTexture[nextTexture++], {values[0], values[1]});
          } while (names(byTexture, nextTexture, &Triple::texture, texture));
        }
        ++texture;
      } else if (word == "vn") {
        if (names(byNormal, nextNormal, &Triple::normal, normal)) {
          readFloats(input, values, 3, "'vn'");
          do {
            extras.setNormal(byNormal[nextNormal++], {values[0], values[1], values[2]});
          } while (names(byNormal, nextNormal, &Triple::normal, normal));
        }
        ++normal;
      }
    }
    if (texture != m_texturePoints || normal != m_normals) {
      throw InputChanged();
    }
  }

  static void readFloats(WordReader& input, float* out, std::size_t count, const char* after) {
    std::string_view word;
    for (std::size_t i = 0; i < count; ++i) {
      if (!input.nextWord(word)) {
        input.failHere("expected " + std::string(count == 2 ? "two" : "three") + " numbers after " +
                       after);
      }
      if (const NumberVerdict verdict = readDecimal(word, out[i]); verdict != NumberVerdict::ok) {
        input.failAtWord(numberFault(verdict, word, "a 32-bit float"));
      }
    }
  }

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
  std::uint64_t m_texturePoints = 0;  // "vt" lines
  std::uint64_t m_normals = 0;        // "vn" lines
  std::uint64_t m_corners = 0;        // of the faces
  VertexExtras m_held;
  VertexExtras m_named;  // by a face's corner
  VertexExtras m_kept;
  // While a conversion carries them: the distinct corners.
  std::variant<std::monostate, CornerTriples<std::uint32_t>, CornerTriples<std::uint64_t>>
      m_triples;
  std::optional<std::string_view> m_floatsHeldBy;
};

}  // namespace

std::unique_ptr<MeshInput> openObjInput(RereadableSource& source) {
  return std::make_unique<ObjInput>(source);
}

}  // namespace orbiform::formats
