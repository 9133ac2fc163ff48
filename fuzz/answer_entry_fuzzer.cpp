// Any bytes as typed answers: the conversion gives a number in range or none, and the entry
// either returns settings that pass every check or rejects, without a fault.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/sphere_settings.h"
#include "run/answer_number.h"
#include "run/parameter_entry.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "system/answer_length.h"

namespace {

using namespace orbiform;

// Types the lines it was given, then ends the input.
class FuzzKeyboard final : public Keyboard {
 public:
  // Owns the lines, so the caller's vector may be moved in and is not needed afterwards.
  explicit FuzzKeyboard(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
  std::optional<std::string> readLine(Screen& screen) override {
    if (m_next == m_lines.size()) {
      return std::nullopt;
    }
    // Echoes the answer with its line end, so the screen moves on as it would after typing.
    screen.write(m_lines[m_next], LineEnd::end);
    return m_lines[m_next++];
  }

 private:
  std::vector<std::string> m_lines;
  std::size_t m_next = 0;
};

// Aborts rather than using assert, so the checks hold in builds with NDEBUG too.
void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// NaN fails, as it equals nothing, but an infinity passes, as floor leaves it unchanged.
bool isWhole(float value) {
  return value == std::floor(value);
}

// A character check only: empty text and "e+e" pass.
bool onlyNumberCharacters(std::string_view text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' ||
          c == ' ' || c == '\t')) {
      return false;
    }
  }
  return true;
}

// Text with a foreign character, or longer than maxAnswerLength, may give no number or zero but
// nothing else: "12x" must not come back as 12.
void checkConversion(std::string_view text) {
  const std::optional<double> number = textToNumber(text);
  if (number) {
    require(std::isfinite(*number) && std::fabs(*number) <= static_cast<double>(FLT_MAX));
    if (!onlyNumberCharacters(text) || text.size() > maxAnswerLength) {
      require(*number == 0.0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The whole input is tried first, so newlines and long texts reach the conversion too.
  checkConversion(bytes);

  std::vector<std::string> lines;
  std::size_t start = 0;
  // With <=, a trailing newline yields a last empty answer: "3\n" gives "3" and "", and empty
  // input gives one empty line.
  while (start <= bytes.size() && lines.size() < 4) {
    // Without the min, a missing newline would leave npos, and end + 1 would wrap to 0 and start
    // the split again.
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    lines.emplace_back(bytes.substr(start, end - start));
    checkConversion(lines.back());
    start = end + 1;
  }
  Screen screen;
  FuzzKeyboard keyboard(std::move(lines));
  Refusal refusal;
  const std::optional<SphereSettings> settings = readSettings(screen, keyboard, {}, &refusal);
  if (!settings) {
    // The reason is one line, whatever the answer held.
    for (const char c : refusal.message()) {
      // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
      // fail them as control characters.
      require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    }
  }
  if (settings) {
    // A NaN fails each of these comparisons, so none can slip through as a setting.
    require(settings->precision > 0.0f && std::isfinite(settings->precision));
    require(settings->longitudeLines >= 3.0f && isWhole(settings->longitudeLines));
    require(settings->latitudeLines >= 1.0f && isWhole(settings->latitudeLines));
    require(settings->outputType >= 1.0f && settings->outputType <= 4.0f &&
            isWhole(settings->outputType));
  }
  return 0;
}
