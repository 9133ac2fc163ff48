// glTF as JSON (.gltf), its one buffer a base64 data: URI inside it, read as the binary glTF
// it stands for: a first read finds the JSON's text apart from the long strings, and where the
// buffer's digits lie (checking every digit); the binary reader then reads a binary glTF made
// of that JSON and of the buffer's bytes, decoded from the file as it asks for them. So the
// memory holds the JSON's short text alone, every bound is the binary reader's, and a fault is
// told at its byte in the .gltf.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/input_changed.h"
#include "formats/mesh_reader.h"
#include "system/interrupts.h"

namespace orbiform::formats {
namespace {

constexpr std::uint32_t glbMagic = 0x46546C67;   // "glTF"
constexpr std::uint32_t jsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t binChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t headerBytes = 12 + 8;
// A string longer than this is not kept in the JSON's text: it becomes "".
constexpr std::size_t longestKeptString = 256;
// The most JSON text kept, a binary glTF's JSON chunk's bound.
constexpr std::uint64_t largestJson = std::uint64_t{64} << 20;

constexpr std::string_view dataStarts[] = {"data:application/octet-stream;base64,",
                                           "data:application/gltf-buffer;base64,"};

// The six bits a base64 digit stands for; 64 for '=', 255 for any other byte.
constexpr std::array<unsigned char, 256> digitValues = [] {
  std::array<unsigned char, 256> values{};
  values.fill(255);
  constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (unsigned char i = 0; i < 64; ++i) {
    values[static_cast<unsigned char>(digits[i])] = i;
  }
  values['='] = 64;
  return values;
}();

template <typename T>
void put(std::string& bytes, T value) {
  char raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  bytes.append(raw, sizeof value);
}

// A stretch of the file left out of the JSON's text: at `kept` in the text, `bytes` long.
struct Cut {
  std::uint64_t kept;
  std::uint64_t bytes;
};

// The first read: the JSON's text with its long strings emptied, and the buffer's digits.
class GltfScan {
 public:
  std::string json;
  std::vector<Cut> cuts;
  std::uint64_t digitsAt = 0;  // in the file
  std::uint64_t digits = 0;
  std::uint64_t padding = 0;  // '=' at the digits' end
  bool buffer = false;        // the first buffer is a data: URI

  void run(RereadableSource& source) {
    std::array<char, 1 << 16> block{};
    for (;;) {
      throwIfInterrupted();
      const std::size_t got = source.read(block);
      if (got == 0) {
        break;
      }
      for (std::size_t i = 0; i < got; ++i) {
        take(block[i]);
        ++m_at;
      }
    }
    if (m_inString) {
      finishString();  // the text ends within it: the JSON's parse says so
    }
  }

 private:
  struct Level {
    bool object;
    bool expectName;
    std::uint64_t items;  // items of an array (the one that comes next), from 0
    std::string name;     // an object's member being read
  };

  void take(char c) {
    if (m_inString) {
      takeInString(c);
      return;
    }
    keep(c);
    switch (c) {
      case '"':
        startString();
        break;
      case '{':
      case '[':
        // Only the levels down to a buffer's members are followed; deeper ones are counted.
        if (m_deeper > 0 || m_levels.size() == followedLevels) {
          ++m_deeper;
        } else {
          m_levels.push_back({c == '{', c == '{', 0, {}});
        }
        break;
      case '}':
      case ']':
        if (m_deeper > 0) {
          --m_deeper;
        } else if (!m_levels.empty()) {
          m_levels.pop_back();
        }
        break;
      case ',':
        if (m_deeper == 0 && !m_levels.empty()) {
          Level& level = m_levels.back();
          level.expectName = level.object;
          level.items += level.object ? 0 : 1;
        }
        break;
      case ':':
        if (m_deeper == 0 && !m_levels.empty()) {
          m_levels.back().expectName = false;
        }
        break;
      default:
        break;
    }
  }

  void keep(char c) {
    if (json.size() >= largestJson) {
      throw MeshSyntaxError::atByte(m_at, "the JSON's text is longer than this reader takes (" +
                                              std::to_string(largestJson) + " bytes)");
    }
    json.push_back(c);
  }

  void startString() {
    m_inString = true;
    m_escaped = false;
    m_stringAt = m_at + 1;
    m_keptAt = json.size();
    m_stringLength = 0;
    m_head.clear();
    m_isName =
        m_deeper == 0 && !m_levels.empty() && m_levels.back().object && m_levels.back().expectName;
    m_isBuffer = !m_isName && atFirstBufferUri();
    if (m_isBuffer) {
      // A member named again is the last one, as the JSON's reader takes it.
      buffer = false;
      digits = 0;
      padding = 0;
    }
  }

  // Whether the value being read is the first buffer's uri: root.buffers[0].uri.
  bool atFirstBufferUri() const {
    return m_deeper == 0 && m_levels.size() == 3 && m_levels[0].object &&
           m_levels[0].name == "buffers" && !m_levels[1].object && m_levels[1].items == 0 &&
           m_levels[2].object && m_levels[2].name == "uri";
  }

  void takeInString(char c) {
    if (m_escaped) {
      m_escaped = false;
    } else if (c == '\\') {
      m_escaped = true;
      if (m_isBuffer) {
        throw MeshSyntaxError::atByte(m_at,
                                      "an escape in the buffer's data: URI, which this "
                                      "reader does not take");
      }
    } else if (c == '"') {
      finishString();
      keep(c);
      return;
    }
    if (m_head.size() < longestKeptString) {
      m_head.push_back(c);
    }
    if (m_isBuffer) {
      takeBufferByte(c);
    }
    ++m_stringLength;
    if (m_stringLength <= longestKeptString) {
      keep(c);
    } else if (m_stringLength == longestKeptString + 1) {
      json.resize(m_keptAt);  // the string is cut: nothing of it is kept
    }
  }

  // The URI's start, then its digits, each one checked.
  void takeBufferByte(char c) {
    if (!m_inDigits) {
      for (const std::string_view start : dataStarts) {
        if (m_head == start) {
          m_inDigits = true;
          buffer = true;
          digitsAt = m_at + 1;
        }
      }
      if (!m_inDigits && m_head.size() >= dataStarts[0].size()) {
        refuseUri();
      }
      return;
    }
    const unsigned char value = digitValues[static_cast<unsigned char>(c)];
    if (value == 255 || (value < 64 && padding > 0)) {
      throw MeshSyntaxError::atByte(m_at,
                                    "a byte that is not a base64 digit in the buffer's "
                                    "data: URI");
    }
    padding += value == 64 ? 1 : 0;
    ++digits;
  }

  // The URI as far as its media type, or whole where it is short and ended.
  [[noreturn]] void refuseUri(bool ended = false) const {
    std::string shown = m_head;
    if (const std::size_t comma = shown.find(','); comma != std::string::npos) {
      shown.resize(comma + 1);
    }
    if (!ended || shown.size() < m_head.size() || m_stringLength > m_head.size()) {
      shown += "...";
    }
    throw MeshSyntaxError::atByte(m_stringAt,
                                  "the buffer's URI '" + shown +
                                      "' is not a base64 data: URI: only a buffer inside the "
                                      "file is read");
  }

  void finishString() {
    m_inString = false;
    if (m_isBuffer) {
      if (!m_inDigits) {
        refuseUri(true);
      }
      if (digits % 4 != 0 || padding > 2) {
        throw MeshSyntaxError::atByte(m_at,
                                      "the buffer's data: URI ends within a group of "
                                      "four base64 digits");
      }
      m_inDigits = false;
      m_isBuffer = false;
      // Named otherwise in the reader's copy, the URI no longer names the buffer, which the
      // binary reader then takes as its binary chunk.
      const std::size_t name = json.rfind("\"uri\"", m_keptAt);
      json.replace(name + 1, 3, "_ur");
    }
    if (m_stringLength > longestKeptString) {
      cuts.push_back({m_keptAt, m_stringLength});
    }
    if (m_isName && !m_levels.empty()) {
      m_levels.back().name = m_head;
    }
  }

  std::uint64_t m_at = 0;  // in the file
  // The root, the buffers' array, a buffer: the levels whose members name the buffer's data.
  static constexpr std::size_t followedLevels = 3;
  std::vector<Level> m_levels;
  std::uint64_t m_deeper = 0;
  bool m_inString = false;
  bool m_escaped = false;
  bool m_isName = false;
  bool m_isBuffer = false;
  bool m_inDigits = false;
  std::uint64_t m_stringAt = 0;
  std::uint64_t m_keptAt = 0;
  std::uint64_t m_stringLength = 0;
  std::string m_head;  // a string's first bytes
};

// The binary glTF the file stands for: its header, the JSON chunk, and the binary chunk of the
// buffer's bytes, decoded from the file's digits when they are read.
class GlbView final : public RereadableSource {
 public:
  GlbView(RereadableSource& file, const GltfScan& scan) : m_file(file), m_scan(scan) {
    std::string json = scan.json;
    json.append((4 - json.size() % 4) % 4, ' ');
    m_jsonBytes = json.size();
    m_dataBytes = scan.buffer ? scan.digits / 4 * 3 - scan.padding : 0;
    const std::uint64_t binBytes = (m_dataBytes + 3) / 4 * 4;
    const std::uint64_t total = headerBytes + json.size() + (scan.buffer ? 8 + binBytes : 0);
    if (total > 0xffffffffu) {
      throw MeshSyntaxError::atByte(scan.digitsAt, "a buffer of " + std::to_string(m_dataBytes) +
                                                       " bytes, more than a glTF file this "
                                                       "reader takes holds (4 GiB)");
    }
    put(m_front, glbMagic);
    put(m_front, std::uint32_t{2});
    put(m_front, static_cast<std::uint32_t>(total));
    put(m_front, static_cast<std::uint32_t>(json.size()));
    put(m_front, jsonChunk);
    m_front += json;
    if (scan.buffer) {
      put(m_front, static_cast<std::uint32_t>(binBytes));
      put(m_front, binChunk);
    }
    m_size = total;
  }

  std::size_t read(std::span<char> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size() && m_at < m_size) {
      const std::uint64_t want = std::min<std::uint64_t>(bytes.size() - done, m_size - m_at);
      std::size_t part = 0;
      if (m_at < m_front.size()) {
        part = static_cast<std::size_t>(std::min<std::uint64_t>(want, m_front.size() - m_at));
        std::memcpy(bytes.data() + done, m_front.data() + m_at, part);
      } else {
        part = readData(bytes.data() + done, static_cast<std::size_t>(want), m_at - m_front.size());
      }
      done += part;
      m_at += part;
    }
    return done;
  }
  void rewind() override {
    m_file.rewind();
    m_at = 0;
    m_fileAt = 0;
    m_rawHeld = 0;
    m_rawAt = 0;
    m_digitsRead = 0;
    m_held = 0;
    m_next = 0;
  }
  bool canRewind() const override { return m_file.canRewind(); }
  std::optional<std::uint64_t> knownSize() const override { return m_size; }

  // Where a byte of this view stands in the file.
  std::uint64_t fileOffset(std::uint64_t at) const {
    const std::uint64_t jsonAt = headerBytes;
    if (at >= jsonAt && at < jsonAt + m_jsonBytes) {
      std::uint64_t offset = at - jsonAt;
      for (const Cut& cut : m_scan.cuts) {
        offset += cut.kept <= at - jsonAt ? cut.bytes : 0;
      }
      return offset;
    }
    if (at >= m_front.size()) {
      return m_scan.digitsAt + (at - m_front.size()) / 3 * 4;
    }
    return 0;
  }

 private:
  // Up to `size` of the data's bytes from `index` on, in order (and the chunk's padding of
  // zeros after them), decoded from the file's digits as they come.
  std::size_t readData(char* out, std::size_t size, std::uint64_t index) {
    if (index >= m_dataBytes) {
      std::memset(out, 0, size);
      return size;
    }
    std::size_t done = 0;
    while (done < size && index + done < m_dataBytes) {
      if (m_next == m_held) {
        decodeGroup();
      }
      const std::size_t part = std::min(
          {size - done, m_held - m_next, static_cast<std::size_t>(m_dataBytes - index - done)});
      std::memcpy(out + done, m_decoded.data() + m_next, part);
      m_next += part;
      done += part;
    }
    return done;
  }

  // The next bytes of the file, past its JSON's text to the digits the first time.
  bool refillRaw() {
    throwIfInterrupted();
    m_rawAt = 0;
    m_rawHeld = m_file.read(m_raw);
    m_fileAt += m_rawHeld;
    return m_rawHeld > 0;
  }

  // The next digits decoded, as many groups of four as the file's bytes at hand hold.
  void decodeGroup() {
    while (m_fileAt - m_rawHeld + m_rawAt < m_scan.digitsAt) {
      if (m_rawAt == m_rawHeld && !refillRaw()) {
        throw InputChanged();
      }
      const std::uint64_t at = m_fileAt - m_rawHeld + m_rawAt;
      m_rawAt += static_cast<std::size_t>(
          std::min<std::uint64_t>(m_rawHeld - m_rawAt, m_scan.digitsAt - at));
    }
    m_held = 0;
    m_next = 0;
    while (m_held + 3 <= m_decoded.size() && m_digitsRead < m_scan.digits) {
      m_digitsRead += 4;
      unsigned char digits[4];
      for (unsigned char& digit : digits) {
        if (m_rawAt == m_rawHeld && !refillRaw()) {
          throw InputChanged();
        }
        digit = static_cast<unsigned char>(m_raw[m_rawAt++]);
      }
      std::uint32_t group = 0;
      std::size_t bytes = 3;
      for (const unsigned char digit : digits) {
        const unsigned char value = digitValues[digit];
        if (value == 255) {
          throw InputChanged();  // every digit was judged in the first read
        }
        bytes -= value == 64 ? 1 : 0;
        group = (group << 6) | (value == 64 ? 0u : value);
      }
      m_decoded[m_held] = static_cast<unsigned char>(group >> 16);
      m_decoded[m_held + 1] = static_cast<unsigned char>(group >> 8);
      m_decoded[m_held + 2] = static_cast<unsigned char>(group);
      m_held += bytes;
      if (m_rawAt == m_rawHeld) {
        break;  // the bytes at hand are used
      }
    }
  }

  RereadableSource& m_file;
  const GltfScan& m_scan;
  std::string m_front;
  std::uint64_t m_jsonBytes = 0;
  std::uint64_t m_dataBytes = 0;
  std::uint64_t m_size = 0;
  std::uint64_t m_at = 0;
  std::uint64_t m_fileAt = 0;  // the file's bytes read into m_raw so far
  std::array<char, 1 << 16> m_raw{};
  std::size_t m_rawHeld = 0;
  std::size_t m_rawAt = 0;
  std::uint64_t m_digitsRead = 0;
  std::array<unsigned char, 3 * 4096> m_decoded{};
  std::size_t m_held = 0;
  std::size_t m_next = 0;
};

// The binary reader's fault, told at its byte in the .gltf.
template <typename Read>
auto inFile(const GlbView& view, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const MeshSyntaxError& error) {
    if (!error.inBinary()) {
      throw;
    }
    throw MeshSyntaxError::atByte(view.fileOffset(error.byte()), error.what());
  }
}

class GltfInput final : public MeshInput {
 public:
  explicit GltfInput(RereadableSource& source) {
    m_scan.run(source);
    source.rewind();
    m_view.emplace(source, m_scan);
    m_mesh = inFile(*m_view, [&] { return openGlbInput(*m_view); });
  }

  void readVertices(const VertexTaker& take) override {
    inFile(*m_view, [&] {
      m_mesh->readVertices(take);
      return 0;
    });
  }
  void readPolygons(const PolygonTaker& take) override {
    inFile(*m_view, [&] {
      m_mesh->readPolygons(take);
      return 0;
    });
  }
  MeshCounts count() override {
    return inFile(*m_view, [&] { return m_mesh->count(); });
  }
  bool carriesVertexAttributes() const override { return m_mesh->carriesVertexAttributes(); }
  VertexExtras attributesHeld() const override { return m_mesh->attributesHeld(); }
  VertexExtras extrasByVertex() const override { return m_mesh->extrasByVertex(); }
  bool texturesFromTop() const override { return m_mesh->texturesFromTop(); }
  void readVerticesWithExtras(const VertexTaker& take, ExtrasSink& extras) override {
    inFile(*m_view, [&] {
      m_mesh->readVerticesWithExtras(take, extras);
      return 0;
    });
  }

 private:
  GltfScan m_scan;
  std::optional<GlbView> m_view;
  std::unique_ptr<MeshInput> m_mesh;
};

}  // namespace

std::unique_ptr<MeshInput> openGltfInput(RereadableSource& source) {
  return std::make_unique<GltfInput>(source);
}

}  // namespace orbiform::formats
