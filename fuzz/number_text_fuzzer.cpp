// Any 64-bit value: its list form reads back as the same value, the plain form is the list
// form without its trailing space, and no form holds a comma.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "worldfile/number_text.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) {
    return 0;
  }
  double value = 0.0;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value)) {
    return 0;  // no finite setting makes a vertex that is not
  }
  const std::string list = orbiform::formatListNumber(value);
  require(list.size() >= 3 && list.size() <= orbiform::maxListNumberLength);
  require(list.front() == (value < 0.0 ? '-' : ' ') && list.back() == ' ');
  require(list.find(',') == std::string::npos);
  require(orbiform::formatPlainNumber(value) == list.substr(0, list.size() - 1));

  // The magnitude, with the sign put back as from_chars reads it.
  std::string text = list.substr(1, list.size() - 2);
  if (list.front() == '-') {
    text.insert(0, "-");
  }
  double readBack = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), readBack);
  require(error == std::errc{} && end == text.data() + text.size());
  require(readBack == value);

  char buffer[orbiform::maxListNumberLength];
  require(std::string(buffer, orbiform::appendListNumber(buffer, value)) == list);
  return 0;
}
