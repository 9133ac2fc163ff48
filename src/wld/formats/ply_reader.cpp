// PLY read back: ASCII or binary (either byte order); the vertex element's x, y and z and the
// face element's vertex_indices (or vertex_index) list; every other element and property
// read past.
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "wld/formats/buffered_input.h"
#include "wld/formats/mesh_reader.h"

namespace orbiform::wld {
namespace {

enum class Encoding { ascii, littleEndian, bigEndian };
enum class Type { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

// For a list, `type` is the type of its items and `countType` that of the length written before
// them; a scalar does not use `countType`.
struct Property {
  std::string name;
  Type type = Type::float32;
  bool list = false;
  Type countType = Type::uint8;
};

// The properties stand in header order, which is also the order of their values in each item of
// the body.
struct Element {
  std::string name;
  std::uint64_t count = 0;
  std::vector<Property> properties;
};

// Accepts both spellings of each type, such as "uchar" and "uint8", and leaves `type` unchanged
// when it returns false.
bool typeOfName(std::string_view name, Type& type) {
  struct Entry {
    std::string_view a, b;
    Type type;
  };
  static constexpr Entry entries[] = {
      {"char", "int8", Type::int8},        {"uchar", "uint8", Type::uint8},
      {"short", "int16", Type::int16},     {"ushort", "uint16", Type::uint16},
      {"int", "int32", Type::int32},       {"uint", "uint32", Type::uint32},
      {"float", "float32", Type::float32}, {"double", "float64", Type::float64}};
  for (const Entry& entry : entries) {
    if (name == entry.a || name == entry.b) {
      type = entry.type;
      return true;
    }
  }
  return false;
}

std::size_t sizeOf(Type type) {
  switch (type) {
    case Type::int8:
    case Type::uint8:
      return 1;
    case Type::int16:
    case Type::uint16:
      return 2;
    case Type::int32:
    case Type::uint32:
    case Type::float32:
      return 4;
    case Type::float64:
      return 8;
  }
  return 1;
}

// Both passes go through walk(), which reads the header anew and then the whole body, handing each
// item to a visitor that picks the vertices or the faces. The body has no marks between items, so
// even the values nobody wants must be read in turn to reach the next. m_vertices is carried from
// the first pass to the second; the header's results and the reading position are set afresh in
// each.
class PlyInput final : public MeshInput {
 public:
  explicit PlyInput(RereadableSource& source) : m_source(source) {}

  void readVertices(const VertexTaker& take) override {
    m_vertices = 0;
    walk([&](const Element& element, const std::vector<double>& values,
             const std::vector<std::uint64_t>&) {
      if (element.name == "vertex") {
        // m_x, m_y and m_z count scalar properties only, as `values` does.
        take({values[m_x], values[m_y], values[m_z]});
        ++m_vertices;
      }
    });
  }

  // The corners are checked against the vertices found by readVertices; without that call first,
  // the count is 0 and every corner is refused.
  void readPolygons(const PolygonTaker& take) override {
    walk([&](const Element& element, const std::vector<double>&,
             const std::vector<std::uint64_t>& list) {
      if (element.name != "face") {
        return;
      }
      for (const std::uint64_t corner : list) {
        // Also catches negative indices, which walk() has turned into the largest 64-bit number.
        if (corner >= m_vertices) {
          throw MeshSyntaxError(0, "face " + std::to_string(m_faceIndex) + " names vertex " +
                                       std::to_string(corner) + ", but the file has " +
                                       std::to_string(m_vertices));
        }
      }
      if (list.size() < 3) {
        throw MeshSyntaxError(
            0, "face " + std::to_string(m_faceIndex) + " has fewer than three corners");
      }
      // Raised only after the checks, so their messages count faces from 0.
      ++m_faceIndex;
      take(list);
    });
  }

 private:
  using Visit = std::function<void(const Element&, const std::vector<double>&,
                                   const std::vector<std::uint64_t>&)>;

  // Leaves m_elements in the order of the body, m_encoding set, and `input` just past the
  // "end_header" line, where the body starts. Lines with an unknown keyword are passed over.
  void readHeader(BufferedInput& input) {
    m_elements.clear();
    std::string_view line;
    if (!input.readLine(line) || line != "ply") {
      throw MeshSyntaxError(1, "expected 'ply' on the first line");
    }
    bool formatSeen = false;
    for (;;) {
      if (!input.readLine(line)) {
        throw MeshSyntaxError(input.lineNumber(), "expected 'end_header' before the end");
      }
      std::string_view word;
      if (!nextWord(line, word) || word == "comment" || word == "obj_info") {
        continue;
      }
      if (word == "end_header") {
        break;
      }
      if (word == "format") {
        // On a line with nothing after "format", `word` keeps its old value and ends in the
        // unknown format error below.
        nextWord(line, word);
        if (word == "ascii") {
          m_encoding = Encoding::ascii;
        } else if (word == "binary_little_endian") {
          m_encoding = Encoding::littleEndian;
        } else if (word == "binary_big_endian") {
          m_encoding = Encoding::bigEndian;
        } else {
          throw MeshSyntaxError(input.lineNumber(), "unknown format '" + std::string(word) + "'");
        }
        formatSeen = true;
      } else if (word == "element") {
        Element element;
        std::string_view count;
        if (!nextWord(line, word) || !nextWord(line, count) ||
            std::from_chars(count.data(), count.data() + count.size(), element.count).ec !=
                std::errc{}) {
          throw MeshSyntaxError(input.lineNumber(), "expected 'element NAME COUNT'");
        }
        element.name = word;
        m_elements.push_back(element);
      } else if (word == "property") {
        if (m_elements.empty()) {
          throw MeshSyntaxError(input.lineNumber(), "expected an element before a property");
        }
        Property property;
        std::string_view type;
        // If no word follows, `type` stays empty, which typeOfName refuses further down.
        nextWord(line, type);
        if (type == "list") {
          property.list = true;
          std::string_view countType;
          if (!nextWord(line, countType) || !typeOfName(countType, property.countType) ||
              !nextWord(line, type)) {
            throw MeshSyntaxError(input.lineNumber(), "expected 'property list TYPE TYPE NAME'");
          }
        }
        std::string_view name;
        // An unknown type has to end the reading: in a binary body its size is needed to find
        // whatever comes after it.
        if (!typeOfName(type, property.type) || !nextWord(line, name)) {
          throw MeshSyntaxError(input.lineNumber(), "expected 'property TYPE NAME'");
        }
        property.name = name;
        // A property belongs to the element line last seen above it.
        m_elements.back().properties.push_back(property);
      }
    }
    if (!formatSeen) {
      throw MeshSyntaxError(input.lineNumber(), "expected a 'format' line in the header");
    }
    findProperties();
  }

  // Finds where x, y and z stand among the vertex element's scalars. For the properties "x, y, z,
  // red" they are 0, 1 and 2; for "red, x, y, z" they are 1, 2 and 3.
  void findProperties() {
    bool vertices = false;
    bool faces = false;
    for (const Element& element : m_elements) {
      if (element.name == "vertex") {
        vertices = true;
        std::size_t scalar = 0;
        bool x = false, y = false, z = false;
        for (const Property& property : element.properties) {
          // A list is not counted, because walk() puts none of its items in `values`.
          if (property.list) {
            continue;
          }
          if (property.name == "x") {
            m_x = scalar, x = true;
          } else if (property.name == "y") {
            m_y = scalar, y = true;
          } else if (property.name == "z") {
            m_z = scalar, z = true;
          }
          ++scalar;
        }
        if (!x || !y || !z) {
          throw MeshSyntaxError(0, "the vertex element has no x, y and z");
        }
      } else if (element.name == "face") {
        for (const Property& property : element.properties) {
          if (property.list &&
              (property.name == "vertex_indices" || property.name == "vertex_index")) {
            faces = true;
          }
        }
        // A face element with no items may lack the list, as nothing would be read from it.
        if (!faces && element.count > 0) {
          throw MeshSyntaxError(0, "the face element has no vertex_indices list");
        }
        faces = true;
      }
    }
    if (!vertices) {
      throw MeshSyntaxError(0, "the file has no vertex element");
    }
  }

  // Returns every type as a double, which holds integers of up to 32 bits exactly, so indices come
  // through unchanged.
  double readBinary(BufferedInput& input, Type type) {
    unsigned char bytes[8];
    const std::size_t size = sizeOf(type);
    // Bytes come through the same buffer as the header's lines, so what was read ahead is not
    // lost. byteOffset() counts only bytes taken this way, hence "after the header" in the
    // message.
    if (input.readBytes(reinterpret_cast<char*>(bytes), size) != size) {
      throw MeshSyntaxError(0, "the data ends early, at byte " +
                                   std::to_string(input.byteOffset()) + " after the header");
    }
    // True when the file's byte order differs from the machine's: a big-endian file on a
    // little-endian machine gives true == true and is turned, a little-endian one gives false ==
    // true and is left.
    if ((m_encoding == Encoding::bigEndian) == (std::endian::native == std::endian::little)) {
      for (std::size_t i = 0; i < size / 2; ++i) {
        std::swap(bytes[i], bytes[size - 1 - i]);
      }
    }
    switch (type) {
      case Type::int8:
        return static_cast<signed char>(bytes[0]);
      case Type::uint8:
        return bytes[0];
      case Type::int16: {
        std::int16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
      }
      case Type::uint16: {
        std::uint16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
      }
      case Type::int32: {
        std::int32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case Type::uint32: {
        std::uint32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case Type::float32: {
        float v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case Type::float64: {
        double v;
        std::memcpy(&v, bytes, 8);
        return v;
      }
    }
    return 0;
  }

  // The next number of an ASCII body, across line ends.
  double readAscii(BufferedInput& input) {
    std::string_view word;
    // A loop, since blank lines may lie between numbers. The next line is read only once m_rest is
    // used up, because reading may move the buffer m_rest points into.
    while (!nextWord(m_rest, word)) {
      if (!input.readLine(m_rest)) {
        throw MeshSyntaxError(input.lineNumber(), "expected a number, found the end of the file");
      }
    }
    double value = 0;
    if (!word.empty() && word.front() == '+') {
      word.remove_prefix(1);
    }
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    if (result.ec != std::errc{} || result.ptr != word.data() + word.size()) {
      throw MeshSyntaxError(input.lineNumber(),
                            "expected a number, found '" + std::string(word) + "'");
    }
    return value;
  }

  double readValue(BufferedInput& input, Type type) {
    return m_encoding == Encoding::ascii ? readAscii(input) : readBinary(input, type);
  }

  // Calls visit once for each item of each element, in file order, with its scalars in `values`
  // and its corner list in `list`. Both vectors are reused, so a visitor must copy what it wants
  // to keep.
  void walk(const Visit& visit) {
    m_source.rewind();
    BufferedInput input(m_source);
    readHeader(input);
    // The view left by an earlier pass points into a buffer that is gone, so it is emptied before
    // readAscii looks at it.
    m_rest = {};
    m_faceIndex = 0;
    std::vector<double> values;
    std::vector<std::uint64_t> list;
    for (const Element& element : m_elements) {
      for (std::uint64_t i = 0; i < element.count; ++i) {
        values.clear();
        list.clear();
        for (const Property& property : element.properties) {
          if (!property.list) {
            values.push_back(readValue(input, property.type));
            continue;
          }
          const double count = readValue(input, property.countType);
          // A length of 0 or 65536 passes and 65537 is refused, so a damaged length ends the
          // reading here instead of filling memory.
          if (count < 0 || count > 65536) {
            throw MeshSyntaxError(input.lineNumber(),
                                  "a list of " + std::to_string(count) + " items is out of range");
          }
          const bool corners = property.name == "vertex_indices" || property.name == "vertex_index";
          for (auto n = static_cast<std::uint64_t>(count); n > 0; --n) {
            // Read even when the list is not the corners', to move past the item.
            const double item = readValue(input, property.type);
            if (corners) {
              // A negative index has no unsigned form, so it becomes the largest value, which
              // readPolygons refuses as naming no vertex.
              list.push_back(item < 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(item));
            }
          }
        }
        visit(element, values, list);
      }
    }
  }

  RereadableSource& m_source;
  Encoding m_encoding = Encoding::ascii;
  std::vector<Element> m_elements;
  std::size_t m_x = 0, m_y = 1, m_z = 2;
  std::uint64_t m_vertices = 0;
  std::uint64_t m_faceIndex = 0;
  std::string_view m_rest;
};

}  // namespace

std::unique_ptr<MeshInput> openPlyInput(RereadableSource& source) {
  return std::make_unique<PlyInput>(source);
}

}  // namespace orbiform::wld
