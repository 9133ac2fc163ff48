// Any text: the one-pass reading of a number takes what the scan and the full conversion take,
// with the same length and the same bits, or leaves it to them.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "worldfile/decimal_number.h"
#include "worldfile/leading_decimal.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  const std::size_t length = orbiform::readLeadingDecimal(text, value);
  const std::size_t scanned = orbiform::scanDecimal(text);
  if (length == 0) {
    return 0;
  }
  require(length == scanned);
  std::string_view number = text.substr(0, scanned);
  number.remove_prefix(number.front() == '+' ? 1 : 0);
  double full = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), full);
  require(result.ec == std::errc{} && result.ptr == number.data() + number.size());
  require(std::isfinite(full));
  require(std::bit_cast<std::uint64_t>(full) == std::bit_cast<std::uint64_t>(value));
  return 0;
}
