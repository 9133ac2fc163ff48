// PLY read back: ASCII or binary (either byte order); the vertex element's x, y and z (and, for
// a conversion that carries them, its texture point and normal) and the face element's
// vertex_indices (or vertex_index) list; every other element and property read past. Only the
// values the conversion uses are judged.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "formats/mesh_reader.h"
#include "formats/mesh_rules.h"
#include "formats/ply_types.h"
#include "formats/shortest_text.h"
#include "formats/word_reader.h"
#include "worldfile/decimal_number.h"

namespace orbiform::formats {
namespace {

// Each read of a PLY file, whether for vertices, polygons or counts, is one full walk: rewind the
// source, parse the header again, then go through the records in header order and hand each
// finished record to a visitor. Parsing the header gives properties their roles, and a role
// decides whether a value is checked and where it goes: coordinates and corners into the walk's
// locals, texture points and normals into members. Visitors tell vertex and face records apart by
// the element's address. What the header says is therefore known only after a walk has begun, and
// it is rebuilt by the next one. Faults are thrown, placed by word in an ASCII body and by byte
// offset in a binary one.
enum class Encoding { ascii, littleEndian, bigEndian };
using Type = PlyType;

// What a property is to the conversion.
enum class Role { none, x, y, z, corners, u, v, nx, ny, nz };

// A texture point's names, in the order a pair is taken when the file has several.
constexpr std::array<std::array<std::string_view, 2>, 3> texturePairs{
    {{"s", "t"}, {"u", "v"}, {"texture_u", "texture_v"}}};
// In the order of Role's nx, ny and nz, which findExtras hands out by index.
constexpr std::array<std::string_view, 3> normalNames{"nx", "ny", "nz"};

// countType has a meaning only when list is set; type is then the type of the list's items. The
// role stays none until findRoles runs, after the whole header is read.
struct Property {
  std::string name;
  Type type = Type::float32;
  bool list = false;
  Type countType = Type::uint8;
  Role role = Role::none;
  std::uint64_t line = 0;
};

struct Element {
  std::string name;
  std::uint64_t count = 0;
  // The header line that declared the element, kept for messages that come after the reader has
  // moved on.
  std::uint64_t line = 0;
  std::vector<Property> properties;
};

// One value as the file holds it: a whole number (integer types) or a real.
struct Value {
  // Decides which fields count: negative and magnitude when true, real when false. The defaults
  // make a whole 0, which is also what an unjudged ASCII value comes back as.
  bool whole = true;
  bool negative = false;
  std::uint64_t magnitude = 0;
  double real = 0;

  double asDouble() const {
    if (!whole) {
      return real;
    }
    // Exact, since PLY's integer types end at 32 bits and a double holds whole numbers up to 2^53.
    const auto value = static_cast<double>(magnitude);
    return negative ? -value : value;
  }
};

class PlyInput final : public MeshInput {
 public:
  explicit PlyInput(RereadableSource& source) : m_source(source) {}

  void readVertices(const VertexTaker& take) override {
    walk([&](const Element& element, const double* xyz, const std::vector<std::uint64_t>&) {
      // An address comparison is enough, because the walk passes the very elements that findRoles
      // pointed at.
      if (&element == m_vertexElement) {
        take({xyz[0], xyz[1], xyz[2]});
      }
    });
  }

  // One read: the vertices are the header's count, the polygons come from the face lists.
  MeshCounts count() override {
    MeshCounts counts;
    walk([&](const Element& element, const double*, const std::vector<std::uint64_t>& list) {
      if (&element == m_faceElement) {
        counts.takePolygon(list.size());
      }
    });
    // Taken after the walk, since it is the walk that reads the header and sets the pointer. The
    // walk has by then also checked the coordinates and corners.
    counts.vertices = m_vertexElement->count;
    return counts;
  }

  void readPolygons(const PolygonTaker& take) override {
    walk([&](const Element& element, const double*, const std::vector<std::uint64_t>& list) {
      if (&element == m_faceElement) {
        // The list belongs to the walk, which clears and refills it for the next record.
        take(list);
      }
    });
  }

  // Describes the header read last; before the first walk it is still the default.
  VertexExtras extrasByVertex() const override { return m_extras; }
  // Only a view of the holder's text is kept, so that text must outlive the reads that follow.
  // Once set, coordinate also refuses values outside a float's range.
  void holdCoordinatesToFloats(std::string_view holder) override { m_floatsHeldBy = holder; }

  void readVerticesWithExtras(const VertexTaker& take, ExtrasSink& extras) override {
    // From here judged also accepts the roles after corners, so the walk fills m_texture and
    // m_normal before it visits each vertex.
    m_judgeExtras = true;
    // Vertices are numbered from 0 in file order, the same numbering that face corners use.
    std::uint64_t vertex = 0;
    walk([&](const Element& element, const double* xyz, const std::vector<std::uint64_t>&) {
      if (&element == m_vertexElement) {
        take({xyz[0], xyz[1], xyz[2]});
        if (m_extras.texture) {
          extras.setTexture(vertex, m_texture);
        }
        if (m_extras.normals) {
          extras.setNormal(vertex, m_normal);
        }
        ++vertex;
      }
    });
    m_judgeExtras = false;
  }

  // Goes by names and not by roles, so a lone s or an nx without ny and nz also gives true, though
  // findExtras would take neither. It looks at the last header read and gives false before there
  // is one.
  bool carriesVertexAttributes() const override {
    if (m_vertexElement == nullptr) {
      return false;
    }
    for (const Property& property : m_vertexElement->properties) {
      for (const std::string_view name :
           {"nx", "ny", "nz", "s", "t", "u", "v", "texture_u", "texture_v"}) {
        if (!property.list && property.name == name) {
          return true;
        }
      }
    }
    return false;
  }

 private:
  using Visit =
      std::function<void(const Element&, const double*, const std::vector<std::uint64_t>&)>;

  void readHeader(WordReader& input) {
    // The header is parsed anew for each walk. The two pointers point into m_elements, so they are
    // reset together with it.
    m_elements.clear();
    m_vertexElement = nullptr;
    m_faceElement = nullptr;
    std::string_view word;
    if (!input.nextLine() || !input.nextWord(word) || word != "ply" || !input.atLineEnd()) {
      throw MeshSyntaxError::atText(1, 1, "expected 'ply' on the first line");
    }
    bool formatSeen = false;
    for (;;) {
      if (!input.nextLine()) {
        input.failAtEnd("expected 'end_header' before the end of the file");
      }
      // Blank lines and the two kinds of remark are passed over anywhere between the first line
      // and end_header.
      if (!input.nextWord(word) || word == "comment" || word == "obj_info") {
        continue;
      }
      if (word == "end_header") {
        break;
      }
      if (word == "format") {
        readFormat(input);
        formatSeen = true;
      } else if (word == "element") {
        readElement(input);
      } else if (word == "property") {
        readProperty(input);
      } else {
        input.failAtWord("expected a header line, found '" + std::string(word) + "'");
      }
    }
    if (!formatSeen) {
      input.failAtWord("expected a 'format' line before 'end_header'");
    }
    // readElement checks an element when the next one begins, which leaves the last one to be
    // checked here.
    for (const Element& element : m_elements) {
      requireProperties(element);
    }
    // Must come after the last element is added: findRoles keeps pointers into m_elements, and a
    // growing vector would move what they point at.
    findRoles(input);
    // ASCII values are sought across line ends, so the body needs no exact starting byte.
    if (m_encoding == Encoding::ascii) {
      return;
    }
    // The binary data starts after this line's end.
    input.endLine();
  }

  // Only the encoding's name is read; the version after it is not looked at.
  void readFormat(WordReader& input) {
    std::string_view word;
    if (!input.nextWord(word)) {
      input.failHere("expected 'ascii', 'binary_little_endian' or 'binary_big_endian'");
    }
    if (word == "ascii") {
      m_encoding = Encoding::ascii;
    } else if (word == "binary_little_endian") {
      m_encoding = Encoding::littleEndian;
    } else if (word == "binary_big_endian") {
      m_encoding = Encoding::bigEndian;
    } else {
      input.failAtWord("unknown format '" + std::string(word) + "'");
    }
  }

  void readElement(WordReader& input) {
    // A new element line closes the one before it, so that one's properties are now complete.
    if (!m_elements.empty()) {
      requireProperties(m_elements.back());
    }
    Element element;
    element.line = input.line();
    std::string_view word;
    if (!input.nextWord(word)) {
      input.failHere("expected 'element NAME COUNT'");
    }
    element.name = word;
    // Names are kept unique so that there is at most one vertex and one face element for findRoles
    // to find.
    for (const Element& earlier : m_elements) {
      if (earlier.name == element.name) {
        input.failAtWord("a second element '" + element.name + "' (the first is on line " +
                         std::to_string(earlier.line) + ")");
      }
    }
    if (!input.nextWord(word)) {
      input.failHere("expected 'element NAME COUNT'");
    }
    if (readWhole(word, element.count) != NumberVerdict::ok) {
      input.failAtWord("expected the element's count, a whole number below 2^64, found '" +
                       std::string(word) + "'");
    }
    m_elements.push_back(std::move(element));
  }

  // A property belongs to the element line most recently read, hence the need for one before it.
  void readProperty(WordReader& input) {
    if (m_elements.empty()) {
      input.failAtWord("expected an element before a property");
    }
    Property property;
    std::string_view type;
    if (!input.nextWord(type)) {
      input.failHere("expected 'property TYPE NAME'");
    }
    if (type == "list") {
      property.list = true;
      std::string_view countType;
      const std::optional<Type> named =
          input.nextWord(countType) ? plyTypeOfName(countType) : std::nullopt;
      // The missing or unknown type is tested first, as factsOf needs a real one. A float is
      // refused because the count drives a loop over the items.
      if (!named || factsOf(*named).real) {
        input.failAtWord(
            "expected 'property list COUNT-TYPE TYPE NAME', the count's type an "
            "integer type");
      }
      property.countType = *named;
      // The word "list" in type gives way to the item type, so the code below serves scalars and
      // lists alike.
      if (!input.nextWord(type)) {
        input.failHere("expected 'property list COUNT-TYPE TYPE NAME'");
      }
    }
    const std::optional<Type> named = plyTypeOfName(type);
    if (!named) {
      input.failAtWord("unknown property type '" + std::string(type) + "'");
    }
    property.type = *named;
    std::string_view name;
    if (!input.nextWord(name)) {
      input.failHere("expected the property's name");
    }
    // A second value of the same name: which one a reader takes is a guess, so none is.
    for (const Property& earlier : m_elements.back().properties) {
      if (earlier.name == name) {
        input.failAtWord("a second property '" + std::string(name) + "' in element '" +
                         m_elements.back().name + "' (the first is on line " +
                         std::to_string(earlier.line) + ")");
      }
    }
    property.name = name;
    property.line = input.line();
    m_elements.back().properties.push_back(std::move(property));
  }

  // An element of many records and no properties would be nothing, read for ever.
  static void requireProperties(const Element& element) {
    // A count of 0 passes, since the walk's loop over the records then does not run.
    if (element.properties.empty() && element.count != 0) {
      throw MeshSyntaxError::atText(element.line, 1,
                                    "element '" + element.name + "' has no properties but a " +
                                        "count of " + std::to_string(element.count));
    }
  }

  void findRoles(const WordReader& input) {
    for (Element& element : m_elements) {
      if (element.name == "vertex") {
        m_vertexElement = &element;
        bool found[3] = {false, false, false};
        for (Property& property : element.properties) {
          const int axis = property.name == "x"   ? 0
                           : property.name == "y" ? 1
                           : property.name == "z" ? 2
                                                  : -1;
          // A list named x, y or z is no coordinate; it keeps the role none and is read past.
          if (axis < 0 || property.list || found[axis]) {
            continue;
          }
          found[axis] = true;
          property.role = axis == 0 ? Role::x : axis == 1 ? Role::y : Role::z;
        }
        if (!found[0] || !found[1] || !found[2]) {
          throw MeshSyntaxError::atText(element.line, 1,
                                        "the vertex element has no x, y and z properties");
        }
        // Runs once x, y and z have their roles, since scalarNamed offers only properties that
        // have none.
        findExtras(element);
      } else if (element.name == "face") {
        m_faceElement = &element;
        bool found = false;
        for (Property& property : element.properties) {
          // With both names present, the list declared first gives the corners and the other is
          // read past.
          if (property.list && !found &&
              (property.name == "vertex_indices" || property.name == "vertex_index")) {
            property.role = Role::corners;
            found = true;
          }
        }
        // A face element that holds no records may lack the list, as there would be nothing to
        // read from it.
        if (!found && element.count > 0) {
          throw MeshSyntaxError::atText(element.line, 1,
                                        "the face element has no vertex_indices list");
        }
      }
    }
    // Only the vertex element is required. Without a face element m_faceElement stays null, no
    // record matches it, and the mesh has vertices but no polygons.
    if (m_vertexElement == nullptr) {
      input.failAtWord("expected a vertex element before 'end_header'");
    }
  }

  // Gives nullptr when the element has no such scalar, or when the property already has a role.
  static Property* scalarNamed(Element& element, std::string_view name) {
    for (Property& property : element.properties) {
      if (!property.list && property.name == name && property.role == Role::none) {
        return &property;
      }
    }
    return nullptr;
  }

  // The first whole texture pair, and the normal when all three of its properties are there.
  void findExtras(Element& vertex) {
    // Cleared because the header is read again on each walk and the roles start afresh.
    m_extras = {};
    // With s, t, u and v all present, s and t are taken, and u and v stay without a role. With
    // only s and v no pair is whole, so there is no texture point.
    for (const auto& pair : texturePairs) {
      Property* const u = scalarNamed(vertex, pair[0]);
      Property* const v = scalarNamed(vertex, pair[1]);
      if (u != nullptr && v != nullptr) {
        u->role = Role::u;
        v->role = Role::v;
        m_extras.texture = true;
        break;
      }
    }
    Property* normal[3];
    for (std::size_t i = 0; i < 3; ++i) {
      normal[i] = scalarNamed(vertex, normalNames[i]);
    }
    // All three or none: with only nx and ny both keep the role none and are read past.
    if (normal[0] != nullptr && normal[1] != nullptr && normal[2] != nullptr) {
      normal[0]->role = Role::nx;
      normal[1]->role = Role::ny;
      normal[2]->role = Role::nz;
      m_extras.normals = true;
    }
  }

  // Relies on the order in which Role is declared: x to corners come first and are judged on every
  // walk, while u to nz come after and are judged only when m_judgeExtras is set. Moving an
  // enumerator changes what is checked.
  bool judged(Role role) const {
    return role != Role::none && (m_judgeExtras || role <= Role::corners);
  }

  // A texture coordinate or a normal's component, which the writers hold as a 32-bit float.
  float extraValue(const WordReader& input, const Value& value) const {
    const double wide = value.asDouble();
    const auto single = static_cast<float>(wide);
    // Both ends of the range are tested: 1e39 is above a float's largest value, about 3.4e38, and
    // 1e-50 would turn into 0 without being 0. A true 0 passes.
    if (!std::isfinite(wide) || !std::isfinite(single) || (single == 0 && wide != 0)) {
      failAtValue(input,
                  "expected a texture coordinate or normal within the range of a 32-bit float, "
                  "found " +
                      shortestText(wide));
    }
    return single;
  }

  void takeExtra(const WordReader& input, Role role, const Value& value) {
    const float single = extraValue(input, value);
    switch (role) {
      case Role::u:
        m_texture[0] = single;
        break;
      case Role::v:
        m_texture[1] = single;
        break;
      default:
        // The distance from nx is the component's index, so nz gives 2. Only roles after corners
        // reach this function, which leaves just the normal's three for the default case.
        m_normal[static_cast<std::size_t>(role) - static_cast<std::size_t>(Role::nx)] = single;
        break;
    }
  }

  // The next value of an ASCII body, across line ends.
  Value readAscii(WordReader& input, Type type, bool judged) {
    std::string_view word;
    // Records need not match lines: a record may be spread over several, and blank lines are
    // skipped.
    while (!input.nextWord(word)) {
      if (!input.nextLine()) {
        input.failAtEnd("expected a number, found the end of the file");
      }
    }
    Value value;
    // The word is consumed but not parsed, so text that is no number does no harm in a property
    // the conversion ignores.
    if (!judged) {
      return value;
    }
    m_lastWord = word;
    if (factsOf(type).real) {
      value.whole = false;
      NumberVerdict verdict = readDecimal(word, value.real);
      // A 32-bit float's range by the rule of every reader of one: the text's own value is
      // kept, but it must round to a float that is finite, and not to 0 unless it is 0.
      float single = 0;
      // The second reading serves only as a check. A float property holding 0.1 keeps the double
      // nearest to 0.1, not the float widened.
      if (verdict == NumberVerdict::ok && type == Type::float32) {
        verdict = readDecimal(word, single);
      }
      if (verdict != NumberVerdict::ok) {
        input.failAtWord(numberFault(verdict, word, factsOf(type).described));
      }
      return value;
    }
    std::string_view digits = word;
    // The minus sign is split off only for a signed type; for an unsigned one it stays in the
    // digits that readWhole gets.
    value.negative = !digits.empty() && digits.front() == '-' && factsOf(type).isSigned;
    if (value.negative || (!digits.empty() && digits.front() == '+')) {
      digits.remove_prefix(1);
    }
    // A signed type reaches one further below zero: for int8 the limit is 127 + 1 = 128 after a
    // minus sign, so -128 passes and -129 does not.
    const std::uint64_t limit = factsOf(type).largest + (value.negative ? 1 : 0);
    const NumberVerdict verdict = readWhole(digits, value.magnitude, limit);
    if (verdict == NumberVerdict::notANumber) {
      input.failAtWord("expected " + std::string(factsOf(type).described) +
                       ", a whole number, found '" + std::string(word) + "'");
    }
    if (verdict != NumberVerdict::ok) {
      input.failAtWord("expected a number within the range of " +
                       std::string(factsOf(type).described) + ", found '" + std::string(word) +
                       "'");
    }
    // "-0" becomes a plain 0, so that a list count or a corner written that way is not refused as
    // negative.
    value.negative = value.negative && value.magnitude != 0;
    return value;
  }

  Value readBinary(WordReader& input, Type type) {
    unsigned char bytes[8];
    const std::size_t size = factsOf(type).size;
    // Noted before the read, so that a message points at the value's first byte and not past it.
    const std::uint64_t at = input.offset();
    if (input.readBytes(reinterpret_cast<char*>(bytes), size) != size) {
      throw MeshSyntaxError::atByte(
          at, "expected " + std::string(factsOf(type).described) + ", found the end of the file");
    }
    // True when the file's byte order differs from the machine's. A big-endian uint16 of 258 is
    // the bytes 01 02, swapped to 02 01 on a little-endian machine. One-byte types make no swap,
    // as size / 2 is 0.
    if ((m_encoding == Encoding::bigEndian) == (std::endian::native == std::endian::little)) {
      for (std::size_t i = 0; i < size / 2; ++i) {
        std::swap(bytes[i], bytes[size - 1 - i]);
      }
    }
    Value value;
    auto whole = [&](auto v) {
      // Widened before the sign is changed: -2147483648 has no positive counterpart in 32 bits,
      // but in 64 its magnitude is 2147483648.
      const auto wide = static_cast<std::int64_t>(v);
      value.negative = wide < 0;
      value.magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
    };
    switch (type) {
      case Type::int8:
        whole(static_cast<std::int8_t>(bytes[0]));
        break;
      case Type::uint8:
        whole(bytes[0]);
        break;
      case Type::int16:
        whole(load<std::int16_t>(bytes));
        break;
      case Type::uint16:
        whole(load<std::uint16_t>(bytes));
        break;
      case Type::int32:
        whole(load<std::int32_t>(bytes));
        break;
      case Type::uint32:
        whole(load<std::uint32_t>(bytes));
        break;
      case Type::float32:
        value.whole = false;
        value.real = load<float>(bytes);
        break;
      case Type::float64:
        value.whole = false;
        value.real = load<double>(bytes);
        break;
    }
    // failAtValue reports this offset, so a value must be judged before the next one is read.
    m_lastAt = at;
    return value;
  }

  template <typename T>
  static T load(const unsigned char* bytes) {
    // Copied rather than read through a cast pointer, since the byte array need not be aligned for
    // T and may not be accessed as one.
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  // Where the value just read is, for a message about it.
  [[noreturn]] void failAtValue(const WordReader& input, const std::string& message) const {
    if (m_encoding == Encoding::ascii) {
      input.failAtWord(message);
    }
    throw MeshSyntaxError::atByte(m_lastAt, message);
  }

  // The judged flag matters only to ASCII, where it saves parsing; a binary value is decoded
  // either way and its caller decides whether to use it.
  Value readValue(WordReader& input, Type type, bool judged) {
    return m_encoding == Encoding::ascii ? readAscii(input, type, judged) : readBinary(input, type);
  }

  void walk(const Visit& visit) {
    m_source.rewind();
    WordReader input(m_source);
    readHeader(input);
    // Taken from the header, so corners can be checked even when the face element comes before the
    // vertices.
    const std::uint64_t vertices = m_vertexElement->count;
    // Only vertex records write here; at the visit of any other record it still holds earlier
    // values.
    double xyz[3] = {0, 0, 0};
    std::vector<std::uint64_t> list;
    std::uint64_t faceIndex = 0;
    for (const Element& element : m_elements) {
      for (std::uint64_t i = 0; i < element.count; ++i) {
        // Cleared for each record, so a visitor never sees the corners of the record before.
        list.clear();
        for (const Property& property : element.properties) {
          if (!property.list) {
            const bool judging = judged(property.role);
            const Value value = readValue(input, property.type, judging);
            if (judging && property.role < Role::corners) {
              // Role::x is 1, so subtracting 1 gives the indices 0, 1 and 2.
              xyz[static_cast<int>(property.role) - 1] = coordinate(input, value);
            } else if (judging && property.role > Role::corners) {
              takeExtra(input, property.role, value);
            }
            continue;
          }
          // A count is judged even for a list nobody uses, because it tells how many items to read
          // past.
          const Value count = readValue(input, property.countType, true);
          if (count.negative) {
            failAtValue(input, "a list of -" + std::to_string(count.magnitude) + " items");
          }
          const bool corners = property.role == Role::corners;
          // Only a face must have corners; a list without a role may be empty.
          if (corners && count.magnitude == 0) {
            failAtValue(input, "expected a face of at least one corner, found one of none");
          }
          // The list grows as items arrive and nothing is reserved from the count, so an
          // overstated count ends in an end-of-file error instead of a huge allocation.
          for (std::uint64_t n = count.magnitude; n > 0; --n) {
            const Value item = readValue(input, property.type, corners);
            if (corners) {
              list.push_back(corner(input, item, faceIndex, vertices));
            }
          }
        }
        // Advanced after the record, so messages about its corners number the first face 0.
        if (&element == m_faceElement) {
          ++faceIndex;
        }
        // Called once the whole record is read, so the order of its properties does not matter:
        // normals may stand before x, y and z.
        visit(element, xyz, list);
      }
    }
    requireEnd(input);
  }

  double coordinate(const WordReader& input, const Value& value) const {
    if (!value.whole && !std::isfinite(value.real)) {
      failAtValue(input, "expected a finite coordinate, found " + std::to_string(value.real));
    }
    const double wide = value.asDouble();
    if (m_floatsHeldBy && !fitsFloat(wide)) {
      // An ASCII value is quoted as the file wrote it; a binary one has no text of its own, so one
      // is made.
      failAtValue(input, floatRangeFault(*m_floatsHeldBy, m_encoding == Encoding::ascii
                                                              ? "'" + std::string(m_lastWord) + "'"
                                                              : shortestText(wide)));
    }
    return wide;
  }

  // A corner by the house's index rule: a whole number that names a vertex.
  std::uint64_t corner(const WordReader& input, const Value& item, std::uint64_t face,
                       std::uint64_t vertices) const {
    // Corners may be stored in a float type: 3.0 names vertex 3, while 2.5 is refused.
    if (!item.whole) {
      // The conditions are negated as a group so that NaN, which fails every comparison, is
      // refused too. The bound is 2^64; the cast below is defined only for values under it.
      if (!(item.real >= 0 && item.real < 18446744073709551616.0 &&
            item.real == std::floor(item.real))) {
        failAtValue(input,
                    "face " + std::to_string(face) +
                        " has a corner that is no whole number: " + std::to_string(item.real));
      }
      const auto index = static_cast<std::uint64_t>(item.real);
      return inRange(input, index, face, vertices);
    }
    if (item.negative) {
      failAtValue(input, "face " + std::to_string(face) + " names vertex -" +
                             std::to_string(item.magnitude));
    }
    return inRange(input, item.magnitude, face, vertices);
  }

  std::uint64_t inRange(const WordReader& input, std::uint64_t index, std::uint64_t face,
                        std::uint64_t vertices) const {
    // Indices start at 0: with 8 vertices, 7 is the last one allowed and 8 is refused.
    if (index >= vertices) {
      failAtValue(input, "face " + std::to_string(face) + " names vertex " + std::to_string(index) +
                             ", but the file has " + std::to_string(vertices));
    }
    return index;
  }

  void requireEnd(WordReader& input) {
    // A lambda, so that the records are added up only when a message needs the total.
    const auto count = [&] {
      std::uint64_t records = 0;
      for (const Element& element : m_elements) {
        records += element.count;
      }
      return std::to_string(records);
    };
    if (m_encoding != Encoding::ascii) {
      char byte;
      const std::uint64_t at = input.offset();
      // One byte more is enough to refuse the file, even if it is a line end: binary data has no
      // blank space to pass over.
      if (input.readBytes(&byte, 1) != 0) {
        throw MeshSyntaxError::atByte(
            at, "expected the end of the file after the header's " + count() + " records");
      }
      return;
    }
    std::string_view word;
    // Starts with what is left of the current line, then tries the lines after it. Blank lines at
    // the end are accepted, any further word is not.
    do {
      if (input.nextWord(word)) {
        input.failAtWord("expected the end of the file after the header's " + count() +
                         " records, found '" + std::string(word) + "'");
      }
    } while (input.nextLine());
  }

  RereadableSource& m_source;
  Encoding m_encoding = Encoding::ascii;
  // m_vertexElement and m_faceElement point into this vector, so it must not change between
  // findRoles and the next readHeader.
  std::vector<Element> m_elements;
  const Element* m_vertexElement = nullptr;
  const Element* m_faceElement = nullptr;
  std::uint64_t m_lastAt = 0;
  VertexExtras m_extras;
  // Whether this read judges and keeps the texture points and normals.
  bool m_judgeExtras = false;
  std::optional<std::string_view> m_floatsHeldBy;
  std::string_view m_lastWord;  // an ASCII body's value just read
  std::array<float, 2> m_texture{};
  std::array<float, 3> m_normal{};
};

}  // namespace

// Nothing is read yet: the input only keeps a reference to the source, which must outlive it, and
// the first walk does the reading.
std::unique_ptr<MeshInput> openPlyInput(RereadableSource& source) {
  return std::make_unique<PlyInput>(source);
}

}  // namespace orbiform::formats
