#include "run/parameter_entry.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "maths/rounding.h"
#include "run/answer_number.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "system/file_error.h"
#include "system/safe_text.h"
#include "worldfile/decimal_number.h"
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

// What a prompt got: no text when nothing could be read; the text as typed (the default's
// when it was empty), and its value when it is a number within range.
struct Asked {
  std::optional<std::string> text;
  std::optional<float> value;
  bool tookDefault = false;
  int readError = 0;  // of the keyboard, when no text could be read
};

Asked ask(Screen& screen, Keyboard& keyboard, const Prompt& prompt, float defaultValue,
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
  Asked asked;
  asked.text = answerOf(screen, keyboard, given);
  if (!asked.text) {
    // End of input: finish the prompt's line so the message stands on a line of its own.
    asked.readError = keyboard.readError();
    screen.write("", LineEnd::end);
  }
  screen.write("", LineEnd::end);
  if (!asked.text) {
    return asked;
  }
  if (asked.text->empty()) {
    asked.tookDefault = true;
    asked.value = defaultValue;
    return asked;
  }
  if (const std::optional<double> number = textToNumber(*asked.text)) {
    asked.value = nearestFloat(*number);
  }
  return asked;
}

bool isWhole(float value) {
  return value == static_cast<float>(wholePart(value));
}

std::string_view withoutBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The answer as the message shows it: a number as it stands, any other text quoted as typed,
// control characters as '?'.
std::string shownAnswer(const Asked& asked, std::string_view defaultText) {
  if (asked.tookDefault) {
    return std::string(withoutBlanks(defaultText));
  }
  const std::string& text = *asked.text;
  if (text.size() > maxAnswerLength) {
    return "an answer of more than " + std::to_string(maxAnswerLength) + " characters";
  }
  const std::string_view number = withoutBlanks(text);
  double value = 0.0;
  if (readDecimal(number, value) == NumberVerdict::notANumber) {
    return "'" + safeText(text) + "'";
  }
  if (!asked.value) {
    return std::string(number) + " (beyond the range of a 32-bit float)";
  }
  return std::string(number);
}

// Why an offered default is what it is, for the one default that can be refused: the
// latitude's, half of the lines of longitude.
struct DefaultOrigin {
  std::string why;
  std::string_view remedy;
};

std::optional<SphereSettings> reject(Screen& screen, Refusal* refusal, std::string_view value,
                                     std::string_view rule, const Asked& asked,
                                     std::string_view defaultText,
                                     const DefaultOrigin* origin = nullptr) {
  screen.setTextColour(abortColour);
  screen.write("Program aborted!", LineEnd::end);
  if (refusal != nullptr) {
    refusal->value = value;
    refusal->rule.clear();
    refusal->readError = asked.readError;
    if (asked.text) {
      refusal->rule = std::string(value) + " must be " + std::string(rule) + "; ";
      // The user typed nothing, so "was given" would name a number they never typed.
      if (asked.tookDefault && origin != nullptr) {
        refusal->rule += "the offered default " + shownAnswer(asked, defaultText) + " (" +
                         origin->why + ") is not, so " + std::string(origin->remedy);
      } else {
        refusal->rule += shownAnswer(asked, defaultText) + " was given";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::string Refusal::message() const {
  if (!rule.empty()) {
    return rule;
  }
  if (readError == 0) {
    return "standard input ended at the prompt for " + value;
  }
  return "cannot read standard input at the prompt for " + value + ": " +
         FileError::reasonOf(readError);
}

std::optional<SphereSettings> readSettings(Screen& screen, Keyboard& keyboard,
                                           const GivenAnswers& given, Refusal* refusal) {
  SphereSettings settings;

  const std::string precisionDefault = "127";
  const Asked precision =
      ask(screen, keyboard,
          {"Enter precision value [ ", precisionDefault, " ] (", "Positive, non-zero value"},
          127.0f, given.precision);
  if (!precision.value || !(*precision.value > 0.0f)) {
    return reject(screen, refusal, "the precision value", "a number greater than 0", precision,
                  precisionDefault);
  }
  settings.precision = *precision.value;

  const std::string longitudeDefault = formatListNumber(30.0);
  const Asked longitude =
      ask(screen, keyboard,
          {"Enter lines of longitude [", longitudeDefault, "] (", "Positive number, minimum of 3"},
          30.0f, given.longitude);
  if (!longitude.value || *longitude.value < 3.0f || !isWhole(*longitude.value)) {
    return reject(screen, refusal, "lines of longitude", "a whole number, 3 or more", longitude,
                  longitudeDefault);
  }
  settings.longitudeLines = *longitude.value;

  const float latitudeDefault = settings.longitudeLines / 2.0f;
  const std::string latitudeDefaultText = formatListNumber(static_cast<double>(latitudeDefault));
  const Asked latitude = ask(
      screen, keyboard,
      {"Enter lines of latitude [", latitudeDefaultText, "] (", "Positive number, minimum of 1"},
      latitudeDefault, given.latitude);
  if (!latitude.value || *latitude.value < 1.0f || !isWhole(*latitude.value)) {
    const DefaultOrigin origin{"half of " +
                                   std::string(withoutBlanks(formatListNumber(
                                       static_cast<double>(settings.longitudeLines)))) +
                                   " lines of longitude",
                               "type a whole number"};
    return reject(screen, refusal, "lines of latitude", "a whole number, 1 or more", latitude,
                  latitudeDefaultText, &origin);
  }
  settings.latitudeLines = *latitude.value;
  settings.halfBands = halfBandsOf(settings.latitudeLines);

  const std::string typeDefault = "1";
  const Asked outputType = ask(screen, keyboard,
                               {"Enter output type [ ", typeDefault, " ] (",
                                "1=char/int/long 2=float 3=double 4=long double"},
                               1.0f, given.outputType);
  if (!outputType.value || !isWhole(*outputType.value) || *outputType.value < 1.0f ||
      *outputType.value > 4.0f) {
    return reject(screen, refusal, "the output type", "1, 2, 3 or 4", outputType, typeDefault);
  }
  settings.outputType = *outputType.value;
  return settings;
}

}  // namespace orbiform
