/*
 * Turns the text of each prompt into a checked setting, or into the words that say why it was
 * refused. answerOf makes an Answer from the text, a take function checks its value and stores it
 * in the settings, and on failure reject fills the Refusal that message() later puts into a
 * sentence. The settings are filled in order: the latitude's default is half of the longitude
 * already stored there, so longitude must be taken first.
 */
#include "run/answer_checks.h"

#include <string>
#include <string_view>

#include "maths/rounding.h"
#include "run/answer_number.h"
#include "system/answer_length.h"
#include "system/file_error.h"
#include "system/safe_text.h"
#include "worldfile/decimal_number.h"
#include "worldfile/number_text.h"

namespace orbiform {

namespace {

// Compares the value with its whole part: 15.5 gives 15 and fails, 15 passes.
bool isWhole(float value) {
  return value == static_cast<float>(wholePart(value));
}

// Text of blanks alone gives an empty view. For " 12 " the first kept character is at 1 and the
// last at 2, so 2 - 1 + 1 = 2 characters are kept.
std::string_view withoutBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The answer as the message shows it: a number as it stands, any other text quoted as typed,
// control characters as '?'.
std::string shownAnswer(const Answer& answer, std::string_view defaultText) {
  // Past this branch the text is dereferenced, so an answer that could not be read must not come
  // here; reject sees to that.
  if (answer.tookDefault) {
    return std::string(withoutBlanks(defaultText));
  }
  const std::string& text = *answer.text;
  // Tested before the number is looked at, as textToNumber does, so that a long answer is
  // described and not repeated.
  if (text.size() > maxAnswerLength) {
    return "an answer of more than " + std::to_string(maxAnswerLength) + " characters";
  }
  const std::string_view number = withoutBlanks(text);
  double value = 0.0;
  // Text that is no number has the value 0 by now, so it is read again to tell "abc" from a typed
  // 0.
  if (readDecimal(number, value) == NumberVerdict::notANumber) {
    return "'" + safeText(text) + "'";
  }
  // A number without a value was too large: "1e39" is shown with this note.
  if (!answer.value) {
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

// Returns false whether or not there is a refusal to fill, so that a check can return its result
// directly.
bool reject(Refusal* refusal, std::string_view value, std::string_view rule, const Answer& answer,
            std::string_view defaultText, const DefaultOrigin* origin = nullptr) {
  if (refusal == nullptr) {
    return false;
  }
  refusal->value = value;
  // message() takes an empty rule to mean that nothing was read, so an old rule must not stay.
  refusal->rule.clear();
  refusal->readError = answer.readError;
  if (answer.text) {
    refusal->rule = std::string(value) + " must be " + std::string(rule) + "; ";
    // The user typed nothing, so "was given" would name a number they never typed.
    if (answer.tookDefault && origin != nullptr) {
      refusal->rule += "the offered default " + shownAnswer(answer, defaultText) + " (" +
                       origin->why + ") is not, so " + std::string(origin->remedy);
    } else {
      refusal->rule += shownAnswer(answer, defaultText) + " was given";
    }
  }
  return false;
}

}  // namespace

// A rule comes first; without one, readError tells the end of the input (0) from a failed read.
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

Answer answerOf(std::optional<std::string> text, float defaultValue, int readError) {
  Answer answer;
  answer.text = std::move(text);
  if (!answer.text) {
    answer.readError = readError;
    return answer;
  }
  // Only a wholly empty text takes the default; a line of blanks goes on to be read as a number.
  if (answer.text->empty()) {
    answer.tookDefault = true;
    answer.value = defaultValue;
    return answer;
  }
  if (const std::optional<double> number = textToNumber(*answer.text)) {
    answer.value = nearestFloat(*number);
  }
  return answer;
}

std::string longitudeDefault() {
  return formatListNumber(30.0);
}

// 31 lines of longitude offer 15.5, which takeLatitude refuses if it is accepted.
std::string latitudeDefault(const SphereSettings& settings) {
  return formatListNumber(static_cast<double>(settings.longitudeLines / 2.0f));
}

bool takePrecision(const Answer& answer, SphereSettings& settings, Refusal* refusal) {
  // Written as "not greater than 0" so that a NaN would be refused too.
  if (!answer.value || !(*answer.value > 0.0f)) {
    return reject(refusal, "the precision value", "a number greater than 0", answer,
                  precisionDefault);
  }
  settings.precision = *answer.value;
  return true;
}

bool takeLongitude(const Answer& answer, SphereSettings& settings, Refusal* refusal) {
  if (!answer.value || *answer.value < 3.0f || !isWhole(*answer.value)) {
    return reject(refusal, "lines of longitude", "a whole number, 3 or more", answer,
                  longitudeDefault());
  }
  settings.longitudeLines = *answer.value;
  return true;
}

bool takeLatitude(const Answer& answer, SphereSettings& settings, Refusal* refusal) {
  if (!answer.value || *answer.value < 1.0f || !isWhole(*answer.value)) {
    // Names the longitude behind the default, so that someone who only pressed Enter at 15.5
    // learns that it is half of 31.
    const DefaultOrigin origin{"half of " +
                                   std::string(withoutBlanks(formatListNumber(
                                       static_cast<double>(settings.longitudeLines)))) +
                                   " lines of longitude",
                               "type a whole number"};
    return reject(refusal, "lines of latitude", "a whole number, 1 or more", answer,
                  latitudeDefault(settings), &origin);
  }
  settings.latitudeLines = *answer.value;
  return true;
}

bool takeOutputType(const Answer& answer, SphereSettings& settings, Refusal* refusal) {
  // The whole-number test keeps out values such as 2.5, which lie within the range.
  if (!answer.value || !isWhole(*answer.value) || *answer.value < 1.0f || *answer.value > 4.0f) {
    return reject(refusal, "the output type", "1, 2, 3 or 4", answer, typeDefault);
  }
  settings.outputType = *answer.value;
  return true;
}

std::optional<SphereSettings> settingsOfAnswers(const GivenAnswers& given, Refusal& refusal) {
  SphereSettings settings;
  // A missing answer becomes an empty text, which answerOf turns into the default; no read error
  // can arise here.
  const auto text = [](const std::optional<std::string>& answer) {
    return std::optional<std::string>(answer.value_or(""));
  };
  // || works from left to right and stops at the first refusal, so longitudeLines is already set
  // when the latitude's default is halved from it.
  if (!takePrecision(answerOf(text(given.precision), 127.0f), settings, &refusal) ||
      !takeLongitude(answerOf(text(given.longitude), 30.0f), settings, &refusal) ||
      !takeLatitude(answerOf(text(given.latitude), settings.longitudeLines / 2.0f), settings,
                    &refusal) ||
      !takeOutputType(answerOf(text(given.outputType), 1.0f), settings, &refusal)) {
    return std::nullopt;
  }
  return settings;
}

}  // namespace orbiform
