#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace orbiform::formats {

// A text format's face lines counted up from the last ones made: from one face to the next a
// band's corners mostly each stay or grow by one, and counting a kept line's digits up costs
// far less than converting each number anew. Two lines are kept, so that a band's triangles,
// whose two halves take turns, each count up from their own half. The text made is the one a
// line made anew would be: a number that gains a digit makes the line anew.
class CountedFaceLines {
 public:
  static constexpr std::size_t maxNumbers = 12;
  static constexpr std::size_t maxLength = 160;

  // The line of `numbers`, in the form `form` (any value but 0: the line's separators, for one
  // maker), at `at`, counted up from a kept line of that form whose numbers are each the same
  // or one less; nullptr where no kept line is, the kept lines then as they were or dropped.
  char* countedUp(char* at, unsigned form, std::span<const std::uint64_t> numbers) {
    if (numbers.size() > maxNumbers) {
      return nullptr;
    }
    Kept* line = &m_kept[m_recent];
    if (!countsUpTo(*line, form, numbers)) {
      line = &m_kept[m_recent ^ 1];
      if (!countsUpTo(*line, form, numbers)) {
        return nullptr;
      }
      m_recent ^= 1;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] == line->numbers[i]) {
        continue;
      }
      line->numbers[i] = numbers[i];
      // A run of nines at the end carries further; reaching the number's first digit, it
      // gains one: the line is made anew.
      std::size_t digit = line->lastDigits[i];
      while (line->text[digit] == '9') {
        if (digit == line->firstDigits[i]) {
          line->form = 0;
          return nullptr;
        }
        line->text[digit--] = '0';
      }
      ++line->text[digit];
    }
    copyText(at, line->text.data(), line->length);
    return at + line->length;
  }

  // The line last made or counted up, counted up by one at every number again and again into
  // `at` (which moves past them) while `room` bytes are left before `limit` and a line is
  // wanted, up to `count`; how many. A number that gains a digit ends the run (and drops the
  // line).
  std::uint64_t countedRun(char*& at, const char* limit, std::size_t room, std::uint64_t count) {
    Kept& line = m_kept[m_recent];
    if (line.form == 0) {
      return 0;
    }
    char* out = at;
    std::uint64_t made = 0;
    while (made < count && static_cast<std::size_t>(limit - out) >= room) {
      for (std::size_t i = 0; i < line.count; ++i) {
        std::size_t digit = line.lastDigits[i];
        while (line.text[digit] == '9') {
          if (digit == line.firstDigits[i]) {
            line.form = 0;
            at = out;
            return made;
          }
          line.text[digit--] = '0';
        }
        ++line.text[digit];
      }
      copyText(out, line.text.data(), line.length);
      out += line.length;
      ++made;
    }
    for (std::size_t i = 0; i < line.count; ++i) {
      line.numbers[i] += made;
    }
    at = out;
    return made;
  }

  // A line made anew from `start`, kept in place of the older kept line: opened before its
  // first number, each number said as it is made, closed at its end.
  void open(const char* start, unsigned form) {
    m_recent ^= 1;
    Kept& line = m_kept[m_recent];
    line.form = form;
    line.count = 0;
    m_start = start;
  }
  void number(const char* first, const char* end, std::uint64_t value) {
    Kept& line = m_kept[m_recent];
    if (line.count == maxNumbers) {
      line.form = 0;
      return;
    }
    line.numbers[line.count] = value;
    line.firstDigits[line.count] = static_cast<std::size_t>(first - m_start);
    line.lastDigits[line.count] = static_cast<std::size_t>(end - m_start) - 1;
    ++line.count;
  }
  void close(const char* end) {
    Kept& line = m_kept[m_recent];
    line.length = static_cast<std::size_t>(end - m_start);
    if (line.length > maxLength) {
      line.form = 0;
      return;
    }
    std::memcpy(line.text.data(), m_start, line.length);
  }

 private:
  struct Kept {
    unsigned form = 0;  // none kept
    std::size_t count = 0;
    std::size_t length = 0;
    std::array<std::uint64_t, maxNumbers> numbers{};
    std::array<std::size_t, maxNumbers> firstDigits{};
    std::array<std::size_t, maxNumbers> lastDigits{};
    std::array<char, maxLength> text{};
  };

  // Exactly `length` bytes, in two fixed pieces that overlap where they can: a call to copy
  // a line's few bytes costs more than the line's counting.
  static void copyText(char* at, const char* text, std::size_t length) {
    const auto pieces = [&](auto piece) {
      constexpr std::size_t size = sizeof(piece);
      std::memcpy(&piece, text, size);
      std::memcpy(at, &piece, size);
      std::memcpy(&piece, text + length - size, size);
      std::memcpy(at + length - size, &piece, size);
    };
    struct Bytes32 {
      char bytes[32];
    };
    struct Bytes16 {
      char bytes[16];
    };
    if (length > 64) {
      std::memcpy(at, text, length);
    } else if (length >= 32) {
      pieces(Bytes32{});
    } else if (length >= 16) {
      pieces(Bytes16{});
    } else if (length >= 8) {
      pieces(std::uint64_t{});
    } else {
      std::memcpy(at, text, length);
    }
  }

  static bool countsUpTo(const Kept& line, unsigned form, std::span<const std::uint64_t> numbers) {
    if (line.form != form || line.count != numbers.size()) {
      return false;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      // Unsigned: a number below the kept one is beyond one more too.
      if (numbers[i] - line.numbers[i] > 1) {
        return false;
      }
    }
    return true;
  }

  std::array<Kept, 2> m_kept{};
  std::size_t m_recent = 0;
  const char* m_start = nullptr;
};

}  // namespace orbiform::formats
