// OBJ read back: "v" lines for the vertices, "f" lines for the faces (indices from 1, or
// negative from the last vertex so far; texture and normal parts ignored); the rest skipped.
#include <charconv>
#include <string>
#include <vector>

#include "wld/formats/buffered_input.h"
#include "wld/formats/mesh_reader.h"

namespace orbiform::wld {
namespace {

// Takes the word only if the whole of it is one number within the range of a double: "1.5x" is
// refused. A leading plus is dropped first because from_chars does not accept one.
bool parseReal(std::string_view word, double& value) {
  if (!word.empty() && word.front() == '+') {
    word.remove_prefix(1);
  }
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  return result.ec == std::errc{} && result.ptr == word.data() + word.size();
}

class ObjInput final : public MeshInput {
 public:
  explicit ObjInput(RereadableSource& source) : m_source(source) {}

  // Counts the vertices as it hands them on, and readPolygons checks corners against that total.
  // The count starts again from 0, so a repeated call does not add to it.
  void readVertices(const VertexTaker& take) override {
    m_source.rewind();
    BufferedInput input(m_source);
    std::string_view line;
    m_vertices = 0;
    while (input.readLine(line)) {
      std::string_view word;
      // The whole word is compared, so "vn" and "vt" lines are passed over here; words after the
      // third number of a "v" line are left unread.
      if (!nextWord(line, word) || word != "v") {
        continue;
      }
      double xyz[3];
      for (double& value : xyz) {
        if (!nextWord(line, word) || !parseReal(word, value)) {
          throw MeshSyntaxError(input.lineNumber(), "expected three numbers after 'v'");
        }
      }
      take({xyz[0], xyz[1], xyz[2]});
      ++m_vertices;
    }
  }

  // Goes through the file again, counting "v" lines in `seen` because a negative corner depends on
  // where its face stands among them.
  void readPolygons(const PolygonTaker& take) override {
    m_source.rewind();
    BufferedInput input(m_source);
    std::string_view line;
    std::uint64_t seen = 0;
    std::vector<std::uint64_t> corners;
    while (input.readLine(line)) {
      std::string_view word;
      if (!nextWord(line, word)) {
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
      while (nextWord(line, word)) {
        // Both "7/2/5" and "7//5" give "7"; without a slash, find() returns npos and the whole
        // word is taken.
        const std::string_view number = word.substr(0, word.find('/'));
        long long index = 0;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), index);
        if (result.ec != std::errc{} || result.ptr != number.data() + number.size() || index == 0) {
          throw MeshSyntaxError(input.lineNumber(),
                                "expected a vertex number, found '" + std::string(word) + "'");
        }
        // With 4 vertices seen, -1 becomes 3 and -4 becomes 0, while -5 becomes -1 and is refused.
        // A positive number may name a vertex further down, as the limit is the file's total and
        // not `seen`.
        const long long resolved = index > 0 ? index - 1 : static_cast<long long>(seen) + index;
        if (resolved < 0 || static_cast<std::uint64_t>(resolved) >= m_vertices) {
          throw MeshSyntaxError(input.lineNumber(), "face corner " + std::string(number) +
                                                        " names no vertex (the file has " +
                                                        std::to_string(m_vertices) + ")");
        }
        corners.push_back(static_cast<std::uint64_t>(resolved));
      }
      if (corners.size() < 3) {
        throw MeshSyntaxError(input.lineNumber(), "expected a face of three corners or more");
      }
      take(corners);
    }
  }

 private:
  RereadableSource& m_source;
  std::uint64_t m_vertices = 0;
};

}  // namespace

std::unique_ptr<MeshInput> openObjInput(RereadableSource& source) {
  return std::make_unique<ObjInput>(source);
}

}  // namespace orbiform::wld
