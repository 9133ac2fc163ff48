#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mesh/sphere_settings.h"

namespace orbiform {

// Answers given before the run (on the command line); a missing one is asked for. An empty
// one takes the default, as an empty typed answer does.
struct GivenAnswers {
  std::optional<std::string> precision;
  std::optional<std::string> longitude;
  std::optional<std::string> latitude;
  std::optional<std::string> outputType;
};

// Why the entry ended the run, for the line that follows "Program aborted!".
struct Refusal {
  // The prompt's value in words: "the precision value", "lines of latitude".
  std::string value;
  // For a rejected answer: the rule and the answer, "lines of latitude must be a whole
  // number, 1 or more; 15.5 was given". Empty when no answer could be read.
  std::string rule;
  // For an answer that could not be read: the errno value of the failed read, or 0 where the
  // input ended.
  int readError = 0;

  // The line's text after the program's name.
  std::string message() const;
};

// What a prompt got: no text when nothing could be read; the text as typed (the default's
// when it was empty), and its value when it is a number within range.
struct Answer {
  std::optional<std::string> text;
  std::optional<float> value;
  bool tookDefault = false;
  int readError = 0;  // of the keyboard, when no text could be read
};

// The answer a text makes: an empty one takes the default value. No text: none could be read.
Answer answerOf(std::optional<std::string> text, float defaultValue, int readError = 0);

// The four values in the entry's order, each with its default's text and its check. A check
// either takes the answer into `settings` or, rejecting it, fills `refusal` (when given).
inline constexpr std::string_view precisionDefault = "127";
inline constexpr std::string_view typeDefault = "1";
std::string longitudeDefault();
// Half the lines of longitude already taken.
std::string latitudeDefault(const SphereSettings& settings);

bool takePrecision(const Answer& answer, SphereSettings& settings, Refusal* refusal);
bool takeLongitude(const Answer& answer, SphereSettings& settings, Refusal* refusal);
bool takeLatitude(const Answer& answer, SphereSettings& settings, Refusal* refusal);
bool takeOutputType(const Answer& answer, SphereSettings& settings, Refusal* refusal);

// The settings the answers make, each checked as the entry checks a typed one, with nothing
// asked: an answer not given takes its default. No value: `refusal` says why.
std::optional<SphereSettings> settingsOfAnswers(const GivenAnswers& given, Refusal& refusal);

}  // namespace orbiform
