#include "worldfile/plain_lines.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/world_file_bytes.h"
#include "worldfile/decimal_number.h"

namespace orbiform {
namespace {

constexpr std::uint64_t mostCorners = 65536;

std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
    ++at;
  }
  return at;
}

// A vertex line by the reader's full rules: three fields of blanks, a number by the scan and
// the full conversion within a 64-bit float, blanks and a comma; then blanks alone.
std::optional<PlainVertexLine> vertexByTheRules(std::string_view line) {
  PlainVertexLine vertex;
  double values[3];
  std::size_t at = 0;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    at = skipBlanks(line, at);
    const std::size_t length = scanDecimal(line.substr(at));
    if (length == 0) {
      return std::nullopt;
    }
    std::string_view number = line.substr(at, length);
    vertex.texts[axis] = number;
    vertex.columns[axis] = static_cast<std::uint32_t>(at + 1);
    number.remove_prefix(number.front() == '+' ? 1 : 0);
    const auto read = std::from_chars(number.data(), number.data() + number.size(), values[axis]);
    if (read.ec != std::errc{} || !std::isfinite(values[axis])) {
      return std::nullopt;
    }
    at = skipBlanks(line, at + length);
    if (at == line.size() || line[at] != ',') {
      return std::nullopt;
    }
    ++at;
  }
  vertex.value = {values[0], values[1], values[2]};
  return skipBlanks(line, at) == line.size() ? std::optional(vertex) : std::nullopt;
}

struct PolygonLine {
  std::vector<std::uint64_t> corners;
  std::vector<std::uint32_t> columns;
};

// A polygon line by the full rules: fields of whole numbers (beyond 64 bits the largest
// value), each closed by a comma: the count, 1 to 65536, its corners, then 0; then blanks.
std::optional<PolygonLine> polygonByTheRules(std::string_view line) {
  PolygonLine polygon;
  std::uint64_t count = 0;
  std::size_t at = 0;
  for (std::uint64_t field = 0; field < count + 2; ++field) {
    at = skipBlanks(line, at);
    const std::size_t start = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
      ++at;
    }
    if (at == start ||
        (at < line.size() && (line[at] == '.' || line[at] == 'e' || line[at] == 'E'))) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    if (readWhole(line.substr(start, at - start), value) != NumberVerdict::ok) {
      value = UINT64_MAX;
    }
    at = skipBlanks(line, at);
    if (at == line.size() || line[at] != ',') {
      return std::nullopt;
    }
    ++at;
    if (field == 0) {
      if (value == 0 || value > mostCorners) {
        return std::nullopt;
      }
      count = value;
    } else if (field <= count) {
      polygon.corners.push_back(value);
      polygon.columns.push_back(static_cast<std::uint32_t>(start + 1));
    } else if (value != 0) {
      return std::nullopt;
    }
  }
  return skipBlanks(line, at) == line.size() ? std::optional(polygon) : std::nullopt;
}

// What the quick reading takes it takes as the full rules would; what they refuse it refuses.
// `z` is the z kept from the lines before.
void expectAsTheRules(std::string_view line, KeptNumber& z) {
  SCOPED_TRACE(std::string(line));
  PlainVertexLine vertex;
  const bool plainVertex = readPlainVertexLine(line, vertex, z);
  const std::optional<PlainVertexLine> ruledVertex = vertexByTheRules(line);
  if (plainVertex) {
    ASSERT_TRUE(ruledVertex.has_value());
    EXPECT_EQ(vertex.texts, ruledVertex->texts);
    EXPECT_EQ(vertex.columns, ruledVertex->columns);
    for (const auto member : {&Vertex::x, &Vertex::y, &Vertex::z}) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(vertex.value.*member),
                std::bit_cast<std::uint64_t>(ruledVertex->value.*member));
    }
  }
  std::vector<std::uint64_t> corners{99};
  std::vector<std::uint32_t> columns{99};
  const bool plainPolygon = readPlainPolygonLine(line, mostCorners, corners, columns);
  const std::optional<PolygonLine> ruledPolygon = polygonByTheRules(line);
  if (plainPolygon) {
    ASSERT_TRUE(ruledPolygon.has_value());
    EXPECT_EQ(corners, ruledPolygon->corners);
    EXPECT_EQ(columns, ruledPolygon->columns);
  }
}

// The lines of orbiform's own files of every output type, the count lines left out.
std::vector<std::string> writtenLines(bool vertices) {
  std::vector<std::string> lines;
  for (const int type : {1, 2, 3, 4}) {
    const std::string bytes =
        testing::worldFileBytes(testing::sphereSettings(127, 30, 15, static_cast<float>(type)));
    std::size_t at = 0;
    bool inVertices = true;
    for (std::size_t number = 0; at < bytes.size(); ++number) {
      const std::size_t end = bytes.find("\r\n", at);
      const std::string line = bytes.substr(at, end - at);
      at = end + 2;
      if (number == 0) {
        continue;
      }
      if (line.find(',') == line.rfind(',')) {
        inVertices = false;  // the polygon count
        continue;
      }
      if (inVertices == vertices) {
        lines.push_back(line);
      }
    }
  }
  return lines;
}

TEST(PlainLines, TakeOrbiformsOwnLinesWhole) {
  KeptNumber z;
  KeptNumber checked;
  for (const std::string& line : writtenLines(true)) {
    SCOPED_TRACE(line);
    PlainVertexLine vertex;
    ASSERT_TRUE(readPlainVertexLine(line, vertex, z));
    expectAsTheRules(line, checked);
  }
  for (const std::string& line : writtenLines(false)) {
    SCOPED_TRACE(line);
    std::vector<std::uint64_t> corners;
    std::vector<std::uint32_t> columns;
    ASSERT_TRUE(readPlainPolygonLine(line, mostCorners, corners, columns));
    expectAsTheRules(line, checked);
  }
}

TEST(PlainLines, TakeOrLeaveEachLineAsTheFullRulesJudgeIt) {
  const std::string handMade[] = {
      "1,0,0,",
      "1, 12345678 ,0,",
      "1, 123456789 ,0,",
      "1,1234567890123456789,0,",
      "1,12345678901234567890,0,",  // beyond 19 digits: the full rules' largest value
      "2,\t7\t,\t8\t,\t0\t,\t",
      "3, 1 , 2 , 3 ,0",
      "3, 1 , 2 , 3 ,0,x",
      "3, 1 , 2 , 3 ,1,",
      "3, 1 , 2.0 , 3 ,0,",
      "3, 1 , 2e1 , 3 ,0,",
      "0,0,",
      "65537, 1 ,0,",
      " 1e5 , -2.5E-3 , +.5 ,",
      " 1e , 2 , 3 ,",
      " 1 , 2 , 3",
      " 1 , 2 , 3 , 4 ,",
      " 12345678901234567890 , 1 , 1 ,",
      " 1e-300 , 1e300 , 1 ,",
      " 1e999 , 1 , 1 ,",
      " 9007199254740993 , 4503599627370496.5 , 0 ,",
      " 0.000 , -0 , +0 ,",
  };
  KeptNumber z;
  for (const std::string& line : handMade) {
    expectAsTheRules(line, z);
  }
  // A kept z whose text another begins with, or which a point, exponent or digit continues.
  for (const std::string line : {" 1 , 2 , -126.9 ,", " 1 , 2 , -126.9 ,", " 1 , 2 , -126.95 ,",
                                 " 1 , 2 , -126.9e1 ,", " 1 , 2 , -126.9 ,", " 1 , 2 , -126.9. ,",
                                 " 1 , 2 , -126.9", " 1 , 2 , -126.9\t,", " 1 , 2 , -126.9 x,"}) {
    expectAsTheRules(line, z);
  }
  // Each written line changed a byte at a time: replaced, put in, taken out.
  const std::string bytes = " \t,.-+eE0123456789x\r\xff";
  std::uint64_t state = 0x2545F4914F6CDD1Du;
  const auto draw = [&state](std::uint64_t bound) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state % bound;
  };
  for (const bool vertices : {true, false}) {
    for (const std::string& written : writtenLines(vertices)) {
      // The line as written first, so that each change meets the z it kept.
      expectAsTheRules(written, z);
      for (int change = 0; change < 12; ++change) {
        std::string line = written;
        const std::size_t at = draw(line.size() + 1);
        const char byte = bytes[draw(bytes.size())];
        switch (draw(3)) {
          case 0:
            line[std::min(at, line.size() - 1)] = byte;
            break;
          case 1:
            line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), byte);
            break;
          default:
            line.erase(std::min(at, line.size() - 1), 1);
            break;
        }
        expectAsTheRules(line, z);
      }
    }
  }
}

}  // namespace
}  // namespace orbiform
