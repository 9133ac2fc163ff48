#pragma once

#include <array>
#include <string>
#include <string_view>

#include "formats/text_numbers.h"

namespace orbiform::formats {

// Which axis points up in the output: Z as in the world file, or Y, (x, y, z) becoming
// (x, z, -y), a rotation, so the faces keep their turn.
enum class UpAxis { z, y };

template <typename T>
void orient(T* xyz, UpAxis up) {
  if (up == UpAxis::y) {
    const T y = xyz[1];
    xyz[1] = xyz[2];
    xyz[2] = T{0} - y;  // never -0
  }
}

// A vertex line's coordinate texts as the output holds them: each readable (a long whole value
// in exponent form); for Y up the digits stay, only their order and the sign of y move, and a
// zero never gets a sign. A text grows by exponentGrowth at most.
class OrientedTexts {
 public:
  std::array<std::string_view, 3> texts;

  void take(const std::array<std::string_view, 3>& given, UpAxis up) {
    const std::array<std::string_view, 3> from = {readableCoordinate(given[0], m_exponents[0]),
                                                  readableCoordinate(given[1], m_exponents[1]),
                                                  readableCoordinate(given[2], m_exponents[2])};
    texts = from;
    if (up == UpAxis::z) {
      return;
    }
    const std::string_view y = from[1];
    if (isZero(y)) {
      m_negated.assign(y.front() == '-' || y.front() == '+' ? y.substr(1) : y);
    } else if (y.front() == '-') {
      m_negated.assign(y.substr(1));
    } else {
      m_negated.assign("-");
      m_negated.append(y.front() == '+' ? y.substr(1) : y);
    }
    texts = {from[0], from[2], m_negated};
  }

 private:
  // Whether the number's digits before any exponent are all 0.
  static bool isZero(std::string_view text) {
    for (const char c : text) {
      if (c == 'e' || c == 'E') {
        break;
      }
      if (c >= '1' && c <= '9') {
        return false;
      }
    }
    return true;
  }

  std::array<std::array<char, maxExponentText>, 3> m_exponents{};
  std::string m_negated;
};

}  // namespace orbiform::formats
