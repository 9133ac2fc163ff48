#include "run/parameter_entry.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "maths/rounding.h"
#include "run/answer_number.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "worldfile/number_text.h"

namespace orbiform {

namespace {

constexpr std::uint8_t frameTextColour = 9;
constexpr std::uint8_t answerColour = 11;
constexpr std::uint8_t hintColour = 13;
constexpr std::uint8_t abortColour = 13;

struct Prompt {
  std::string_view lead;
  std::string defaultText;
  std::string_view afterDefault;
  std::string_view hint;
};

// One prompt on one line: lead, default, bracket, hint, closing; then the answer.
// No value: the answer could not be read, or it is not a number we can take.
// A given answer stands where a typed one would: on the prompt's line, which it ends.
std::optional<std::string> answerOf(Screen& screen, Keyboard& keyboard,
                                    const std::optional<std::string>& given) {
  if (!given) {
    return keyboard.readLine(screen);
  }
  // A line end or another control character in it would break the screen's lines.
  std::string shown = *given;
  for (char& character : shown) {
    if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f) {
      character = '?';
    }
  }
  screen.write(shown, LineEnd::end);
  return given;
}

std::optional<float> ask(Screen& screen, Keyboard& keyboard, const Prompt& prompt,
                         float defaultValue, const std::optional<std::string>& given) {
  screen.setTextColour(frameTextColour);
  screen.write(prompt.lead);
  screen.setTextColour(answerColour);
  screen.write(prompt.defaultText);
  screen.setTextColour(frameTextColour);
  screen.write(prompt.afterDefault);
  screen.setTextColour(hintColour);
  screen.write(prompt.hint);
  screen.setTextColour(frameTextColour);
  screen.write("): ");

  screen.setTextColour(answerColour);
  const std::optional<std::string> answer = answerOf(screen, keyboard, given);
  if (!answer) {
    // End of input: finish the prompt's line so the message stands on a line of its own.
    screen.write("", LineEnd::end);
  }
  screen.write("", LineEnd::end);
  if (!answer) {
    return std::nullopt;
  }
  if (answer->empty()) {
    return defaultValue;
  }
  const std::optional<double> number = textToNumber(*answer);
  if (!number) {
    return std::nullopt;
  }
  return nearestFloat(*number);
}

bool isWhole(float value) {
  return value == static_cast<float>(wholePart(value));
}

std::optional<SphereSettings> reject(Screen& screen) {
  screen.setTextColour(abortColour);
  screen.write("Program aborted!", LineEnd::end);
  return std::nullopt;
}

}  // namespace

std::optional<SphereSettings> readSettings(Screen& screen, Keyboard& keyboard,
                                           const GivenAnswers& given) {
  SphereSettings settings;

  const auto precision =
      ask(screen, keyboard, {"Enter precision value [ ", "127", " ] (", "Positive, non-zero value"},
          127.0f, given.precision);
  if (!precision || !(*precision > 0.0f)) {
    return reject(screen);
  }
  settings.precision = *precision;

  const auto longitude = ask(screen, keyboard,
                             {"Enter lines of longitude [", formatListNumber(30.0), "] (",
                              "Positive number, minimum of 3"},
                             30.0f, given.longitude);
  if (!longitude || *longitude < 3.0f || !isWhole(*longitude)) {
    return reject(screen);
  }
  settings.longitudeLines = *longitude;

  const float latitudeDefault = settings.longitudeLines / 2.0f;
  const auto latitude =
      ask(screen, keyboard,
          {"Enter lines of latitude [", formatListNumber(static_cast<double>(latitudeDefault)),
           "] (", "Positive number, minimum of 1"},
          latitudeDefault, given.latitude);
  if (!latitude || *latitude < 1.0f || !isWhole(*latitude)) {
    return reject(screen);
  }
  settings.latitudeLines = *latitude;
  settings.halfBands = static_cast<double>(settings.latitudeLines / 2.0f);

  const auto outputType =
      ask(screen, keyboard,
          {"Enter output type [ ", "1", " ] (", "1=char/int/long 2=float 3=double 4=long double"},
          1.0f, given.outputType);
  if (!outputType || !isWhole(*outputType) || *outputType < 1.0f || *outputType > 4.0f) {
    return reject(screen);
  }
  settings.outputType = *outputType;
  return settings;
}

}  // namespace orbiform
