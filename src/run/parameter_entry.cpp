#include "run/parameter_entry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "run/answer_checks.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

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
std::optional<std::string> readAnswer(Screen& screen, Keyboard& keyboard,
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

Answer ask(Screen& screen, Keyboard& keyboard, const Prompt& prompt, float defaultValue,
           const std::optional<std::string>& given) {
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
  std::optional<std::string> text = readAnswer(screen, keyboard, given);
  int readError = 0;
  if (!text) {
    // End of input: finish the prompt's line so the message stands on a line of its own.
    readError = keyboard.readError();
    screen.write("", LineEnd::end);
  }
  screen.write("", LineEnd::end);
  return answerOf(std::move(text), defaultValue, readError);
}

std::optional<SphereSettings> abort(Screen& screen) {
  screen.setTextColour(abortColour);
  screen.write("Program aborted!", LineEnd::end);
  return std::nullopt;
}

}  // namespace

std::optional<SphereSettings> readSettings(Screen& screen, Keyboard& keyboard,
                                           const GivenAnswers& given, Refusal* refusal) {
  SphereSettings settings;
  const Answer precision = ask(screen, keyboard,
                               {"Enter precision value [ ", std::string(precisionDefault), " ] (",
                                "Positive, non-zero value"},
                               127.0f, given.precision);
  if (!takePrecision(precision, settings, refusal)) {
    return abort(screen);
  }
  const Answer longitude = ask(
      screen, keyboard,
      {"Enter lines of longitude [", longitudeDefault(), "] (", "Positive number, minimum of 3"},
      30.0f, given.longitude);
  if (!takeLongitude(longitude, settings, refusal)) {
    return abort(screen);
  }
  const Answer latitude = ask(screen, keyboard,
                              {"Enter lines of latitude [", latitudeDefault(settings), "] (",
                               "Positive number, minimum of 1"},
                              settings.longitudeLines / 2.0f, given.latitude);
  if (!takeLatitude(latitude, settings, refusal)) {
    return abort(screen);
  }
  const Answer outputType = ask(screen, keyboard,
                                {"Enter output type [ ", std::string(typeDefault), " ] (",
                                 "1=char/int/long 2=float 3=double 4=long double"},
                                1.0f, given.outputType);
  if (!takeOutputType(outputType, settings, refusal)) {
    return abort(screen);
  }
  return settings;
}

}  // namespace orbiform
