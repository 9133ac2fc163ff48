#pragma once

// What the wld fuzzers share: the input as a source that can be read again, and a sink that
// keeps the bytes written.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "formats/convert.h"
#include "system/byte_sink.h"
#include "system/byte_source.h"

namespace orbiform::fuzz {

inline void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The bytes, handed out in pieces of at most 4 KiB so that every refill of a reader is met.
// A reader that `passes` reads of the bytes serve reads them at most once more, and 64 KiB: any
// more aborts, as its reads would grow with what the bytes say, not with their size.
class BytesSource final : public RereadableSource {
 public:
  explicit BytesSource(std::string bytes, std::uint64_t passes = 1)
      : m_bytes(std::move(bytes)), m_budget((passes + 1) * m_bytes.size() + (1 << 16)) {}
  std::size_t read(std::span<char> out) override {
    const std::size_t size = std::min({out.size(), std::size_t{4096}, m_bytes.size() - m_at});
    std::memcpy(out.data(), m_bytes.data() + m_at, size);
    m_at += size;
    m_read += size;
    require(m_read <= m_budget);
    return size;
  }
  void rewind() override { m_at = 0; }
  bool canRewind() const override { return true; }
  std::optional<std::uint64_t> knownSize() const override { return m_bytes.size(); }

 private:
  std::string m_bytes;
  std::size_t m_at = 0;
  std::uint64_t m_budget;
  std::uint64_t m_read = 0;
};

// A file rewritten between its reads: the first read gets `first`, every later one `later`.
class ChangingSource final : public RereadableSource {
 public:
  ChangingSource(std::string first, std::string later, std::uint64_t passes)
      : m_source(std::move(first), passes), m_later(std::move(later)), m_passes(passes) {}
  std::size_t read(std::span<char> out) override {
    m_read = true;
    return m_source.read(out);
  }
  void rewind() override {
    if (m_read && !m_changed) {
      m_source = BytesSource(m_later, m_passes);
      m_changed = true;
    }
    m_source.rewind();
  }
  bool canRewind() const override { return true; }
  std::optional<std::uint64_t> knownSize() const override { return m_source.knownSize(); }

 private:
  BytesSource m_source;
  std::string m_later;
  std::uint64_t m_passes;
  bool m_read = false;
  bool m_changed = false;
};

// A file being made (rewritable) or a pipe.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& bytes, bool rewritable = false)
      : m_bytes(bytes), m_rewritable(rewritable) {}
  void write(std::span<const char> bytes) override { m_bytes.append(bytes.data(), bytes.size()); }
  bool canRewrite() const override { return m_rewritable; }
  void rewrite(std::uint64_t offset, std::span<const char> bytes) override {
    require(m_rewritable && offset + bytes.size() <= m_bytes.size());
    m_bytes.replace(static_cast<std::size_t>(offset), bytes.size(), bytes.data(), bytes.size());
  }
  void commit() override {}

 private:
  std::string& m_bytes;
  bool m_rewritable;
};

// A world file carried into `to` by the one conversion driver: its bytes, into a pipe or a
// file being made.
inline std::string convertWorld(RereadableSource& source, formats::Format to,
                                const formats::ConvertOptions& options, bool rewritable) {
  std::string written;
  StringSink sink(written, rewritable);
  formats::convert(source, formats::Format::world, to, sink, options);
  return written;
}

inline std::string convertWorld(const std::string& world, formats::Format to,
                                const formats::ConvertOptions& options, bool rewritable) {
  BytesSource source(world, static_cast<std::uint64_t>(formats::passesOf(formats::Format::world, to,
                                                                         options, rewritable)));
  return convertWorld(source, to, options, rewritable);
}

// A file of another format carried back into a world file.
inline std::string backToWorld(const std::string& mesh, formats::Format from) {
  BytesSource source(
      mesh, static_cast<std::uint64_t>(formats::passesOf(from, formats::Format::world, {}, false)));
  std::string world;
  StringSink sink(world);
  formats::convert(source, from, formats::Format::world, sink, {});
  return world;
}

}  // namespace orbiform::fuzz
