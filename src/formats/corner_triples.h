#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <vector>

namespace orbiform::formats {

// The distinct corners of a mesh whose faces name a vertex, a texture point and a normal apart
// (OBJ), each to become one vertex, in the order of their vertex, then texture point, then
// normal: where every corner names the same three, the vertices keep their order.
class CornerTriples {
 public:
  // A part a corner does not name, or that is not carried.
  static constexpr std::uint64_t none = ~std::uint64_t{0};
  struct Triple {
    std::uint64_t vertex = 0;
    std::uint64_t texture = none;
    std::uint64_t normal = none;
    auto operator<=>(const Triple&) const = default;
  };

  // While the faces are read. Repeats are dropped now and then, so that what is held stays
  // within half as much again as the distinct corners.
  void add(const Triple& triple) {
    m_triples.push_back(triple);
    if (m_triples.size() >= m_compacted + m_compacted / 2 + leastGrowth) {
      compact();
    }
  }
  // After the last: each once, in order.
  void finish() { compact(); }

  std::uint64_t size() const { return m_triples.size(); }
  const Triple& operator[](std::uint64_t place) const {
    return m_triples[static_cast<std::size_t>(place)];
  }
  // The place of a triple, once finished; none where it was never added.
  std::uint64_t placeOf(const Triple& triple) const;

 private:
  static constexpr std::size_t leastGrowth = 4096;
  void compact();

  // A deque grows without a copy of what it holds.
  std::deque<Triple> m_triples;
  std::size_t m_compacted = 0;
};

// Which of a file's numbered values (texture points or normals) are used, and those values
// alone: 2 bits a value of the file, and `width` floats a value used.
class UsedValues {
 public:
  UsedValues(std::uint64_t values, std::size_t width)
      : m_marks((values + 63) / 64), m_width(width) {}
  void mark(std::uint64_t value) { m_marks[value / 64] |= std::uint64_t{1} << (value % 64); }
  bool used(std::uint64_t value) const { return (m_marks[value / 64] >> (value % 64) & 1) != 0; }
  // After the last mark: room for the values used.
  void settle();
  float* at(std::uint64_t value) { return &m_values[place(value) * m_width]; }
  const float* at(std::uint64_t value) const { return &m_values[place(value) * m_width]; }

 private:
  std::size_t place(std::uint64_t value) const;

  std::vector<std::uint64_t> m_marks;
  std::vector<std::uint64_t> m_before;  // the values used before each word of marks
  std::size_t m_width;
  std::vector<float> m_values;
};

}  // namespace orbiform::formats
