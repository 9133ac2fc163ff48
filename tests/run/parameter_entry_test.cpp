/*
 * Feeds scripted answers to readSettings and checks the settings it returns, the text it shows and
 * the reason it gives for refusing. Most tests go through enter(), which ties a screen, a
 * transcript and a keyboard together for one run and hands back what each of them saw. The prompts
 * come in a fixed order, precision, longitude, latitude, output type, and the latitude's default
 * depends on the longitude before it, so the place of an answer in a list decides its meaning. The
 * later tests mix answers given in advance with typed ones, then read the refusal's message and
 * the output of a real stream.
 */
#include "run/parameter_entry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "frontends/text_stream.h"
#include "mesh/counts.h"
#include "screen/screen.h"
#include "support/answer_texts.h"
#include "support/recording_mesh.h"
#include "support/scripted_console.h"

namespace orbiform {
namespace {

using testing::ScriptedKeyboard;
using testing::Transcript;

// What one run of the entry leaves behind; the settings are empty when an answer was refused or
// the input ended.
struct Entry {
  std::optional<SphereSettings> settings;
  std::string transcript;
  // Counts lines taken from the keyboard, so an answer given in advance adds nothing to it.
  int promptsAnswered = 0;
};

// The answers are used up in prompt order, an empty string being a bare Enter. A list shorter than
// the prompts that need typing acts as the end of input.
Entry enter(std::vector<std::string> answers, const GivenAnswers& given = {}) {
  Screen screen;
  Transcript transcript;
  // The observer must be set before readSettings runs, or the transcript would miss the first
  // prompt.
  screen.setObserver(&transcript);
  ScriptedKeyboard keyboard(std::move(answers));
  Entry entry;
  entry.settings = readSettings(screen, keyboard, given);
  entry.transcript = transcript.text();
  entry.promptsAnswered = keyboard.linesRead();
  return entry;
}

// The settings make a pass from pole to pole: every ring between them, each pole once.
void expectPoleToPole(const SphereSettings& settings) {
  // Runs the real vertex pass, so accepted settings are shown to be usable and not merely stored.
  // The ASSERT below leaves this helper only, not the test that called it.
  testing::RecordingMeshWriter writer;
  testing::SilentPreview preview;
  testing::runVertexPass(settings, writer, preview);
  ASSERT_EQ(WholeCount(writer.vertices.size()), vertexCount(settings));
  const double precision = static_cast<double>(settings.precision);
  EXPECT_EQ(writer.vertices.front(), (Vertex{0, 0, -precision}));
  EXPECT_EQ(writer.vertices.back(), (Vertex{0, 0, precision}));
}

// Kept exact to the trailing space, because the tests compare whole transcripts and screen rows
// with them.
const std::string precisionPrompt = "Enter precision value [ 127 ] (Positive, non-zero value): ";
const std::string longitudePrompt =
    "Enter lines of longitude [ 30 ] (Positive number, minimum of 3): ";

TEST(ParameterEntry, EmptyAnswersTakeTheDefaults) {
  const Entry entry = enter({"", "", "", ""});
  ASSERT_TRUE(entry.settings);
  // The latitude of 15 is half the default longitude of 30, which is why four bare Enters are
  // accepted.
  EXPECT_EQ(*entry.settings, (SphereSettings{127, 30, 15, 1}));
  EXPECT_EQ(entry.transcript,
            precisionPrompt + "\n\n" + longitudePrompt +
                "\n\n"
                "Enter lines of latitude [ 15 ] (Positive number, minimum of 1): \n\n"
                "Enter output type [ 1 ] (1=char/int/long 2=float 3=double 4=long double): "
                "\n\n");
}

TEST(ParameterEntry, PromptsShowTheirPiecesInTheirColours) {
  Screen screen;
  ScriptedKeyboard keyboard({"", "", "", ""});
  readSettings(screen, keyboard);
  EXPECT_EQ(screen.textColour(), 11) << "the pass writes in the colour the entry leaves";
  // The first prompt is on row 1 and its answer is followed by two line ends, so the next prompt
  // lands on row 3.
  EXPECT_EQ(screen.rowText(1), precisionPrompt);
  EXPECT_EQ(screen.rowText(3), longitudePrompt);
}

TEST(ParameterEntry, OddLongitudeOffersAHalfLatitude) {
  // Half of 31 is 15.5, which is offered as it stands; taking it with an empty answer is refused
  // because latitude must be whole.
  const Entry rejected = enter({"", "31", "", ""});
  EXPECT_FALSE(rejected.settings);
  EXPECT_NE(rejected.transcript.find("Enter lines of latitude [ 15.5 ] ("), std::string::npos);
  // The tail is 19 characters: two line ends, the 16 of the message and its own line end.
  EXPECT_EQ(rejected.transcript.substr(rejected.transcript.size() - 19), "\n\nProgram aborted!\n");

  // The same longitude passes once a whole latitude is typed over the offered half.
  const Entry accepted = enter({"", "31", "15", ""});
  ASSERT_TRUE(accepted.settings);
  expectPoleToPole(*accepted.settings);
}

TEST(ParameterEntry, LatitudeDefaultIsHalfTheLongitude) {
  // 40 / 2 = 20, so the default follows the typed longitude instead of staying at 15.
  const Entry entry = enter({"", "40", "", ""});
  ASSERT_TRUE(entry.settings);
  EXPECT_EQ(entry.settings->latitudeLines, 20.0f);
  expectPoleToPole(*entry.settings);
}

struct AnswerCase {
  int prompt;  // 0 precision, 1 longitude, 2 latitude, 3 output type
  std::string answer;
  std::optional<float> value;  // no value: rejected
};

// Puts `answer` at one prompt and accepted answers at the others (the latitude is typed,
// since an odd longitude makes its default a half).
std::vector<std::string> answersWith(int prompt, const std::string& answer) {
  // Precision, longitude and type fall back to their defaults. With "31" put at prompt 1 the list
  // becomes "", "31", "2", "", so only the answer under test can be refused.
  std::vector<std::string> answers{"", "", "2", ""};
  answers[static_cast<std::size_t>(prompt)] = answer;
  return answers;
}

// Uses the same prompt numbers as AnswerCase; the default branch is the output type, prompt 3.
float fieldOf(const SphereSettings& settings, int prompt) {
  switch (prompt) {
    case 0:
      return settings.precision;
    case 1:
      return settings.longitudeLines;
    case 2:
      return settings.latitudeLines;
    default:
      return settings.outputType;
  }
}

TEST(ParameterEntry, EachAnswerIsCheckedAsItComes) {
  // The edges of each rule: 3.4e38 still fits a 32-bit float while 1e400 does not, "1e" lacks its
  // exponent's digits, and "2.0" counts as the whole number 2.
  const AnswerCase cases[] = {
      {0, "-1", std::nullopt},  {0, "0.1", 0.1f},         {0, "  127.5\t", 127.5f},
      {0, "+3", 3.0f},          {0, "3.4e38", 3.4e38f},   {0, "1e400", std::nullopt},
      {0, ".5", 0.5f},          {0, "5.", 5.0f},          {0, "1e", std::nullopt},
      {1, "2", std::nullopt},   {1, "3.5", std::nullopt}, {1, "3", 3.0f},
      {1, "2.99999999", 3.0f},  // its nearest 32-bit float is 3
      {1, "1e6", 1e6f},         {2, "0", std::nullopt},   {2, "2.5", std::nullopt},
      {2, "1", 1.0f},           {2, "2", 2.0f},           {3, "1", 1.0f},
      {3, "2", 2.0f},           {3, "3", 3.0f},           {3, "4", 4.0f},
      {3, "2.0", 2.0f},         {3, "0", std::nullopt},   {3, "5", std::nullopt},
      {3, "2.5", std::nullopt},
  };
  std::vector<AnswerCase> all(std::begin(cases), std::end(cases));
  for (int prompt = 0; prompt < 4; ++prompt) {
    // These texts are refused whatever the prompt's own rule, so each is tried at all four.
    for (const testing::RejectedAnswer& rejected : testing::rejectedEverywhere()) {
      all.push_back({prompt, rejected.text, std::nullopt});
    }
  }
  for (const AnswerCase& c : all) {
    // The answer is cut to 20 characters to keep the trace of a long one readable.
    SCOPED_TRACE(::testing::Message()
                 << "prompt " << c.prompt << " answer '" << c.answer.substr(0, 20) << "'");
    const Entry entry = enter(answersWith(c.prompt, c.answer));
    if (c.value) {
      ASSERT_TRUE(entry.settings);
      EXPECT_EQ(fieldOf(*entry.settings, c.prompt), *c.value);
      EXPECT_EQ(entry.transcript.find("Program aborted!"), std::string::npos);
    } else {
      EXPECT_FALSE(entry.settings);
      // A refusal at longitude, prompt 1, must leave exactly two lines read: the precision and the
      // refused answer.
      EXPECT_EQ(entry.promptsAnswered, c.prompt + 1) << "no later prompt is shown";
      EXPECT_EQ(entry.transcript.substr(entry.transcript.size() - 18), "\nProgram aborted!\n");
    }
  }
}

TEST(ParameterEntry, EndOfInputEndsTheRunLikeARejection) {
  for (int answered = 0; answered < 4; ++answered) {
    SCOPED_TRACE(::testing::Message() << answered << " answers before the end of input");
    // Only empty answers come first, so each prompt before the end takes its default and the end
    // itself is what stops the run.
    const Entry entry = enter(std::vector<std::string>(static_cast<std::size_t>(answered), ""));
    EXPECT_FALSE(entry.settings);
    // The 22 characters begin with the "): " that closes a prompt, which shows that the prompt was
    // printed before the input was found to have ended.
    EXPECT_EQ(entry.transcript.substr(entry.transcript.size() - 22), "): \n\nProgram aborted!\n");
  }
}

// A given answer reads as a typed one: the same transcript, the same checks, and only the
// others are asked for.
TEST(ParameterEntry, GivenAnswersStandWhereTypedOnesWould) {
  // An empty optional in given means that prompt is asked; typed holds the answers to those
  // prompts, in order.
  struct Case {
    GivenAnswers given;
    std::vector<std::string> typed;
  };
  const Case cases[] = {
      {{"64", "8", "3", "2"}, {}},
      {{"64", std::nullopt, "3", std::nullopt}, {"8", "2"}},
      {{std::nullopt, "8", std::nullopt, std::nullopt}, {"64", "3", "2"}},
      {{"", "", "", ""}, {}},
      {{"0", std::nullopt, std::nullopt, std::nullopt}, {}},
      {{std::nullopt, std::nullopt, "2.5", std::nullopt}, {"1", "8"}},
      {{std::nullopt, "31", "", std::nullopt}, {"1"}},
      {{std::nullopt, std::nullopt, std::nullopt, "abc"}, {"", "", ""}},
  };
  for (const Case& c : cases) {
    // The same answers, all typed.
    std::vector<std::string> allTyped;
    // Merges the two lists in prompt order: given {"64", none, "3", none} with typed {"8", "2"}
    // becomes "64", "8", "3", "2". Where the typed answers run out nothing is added, which suits
    // the cases refused before that prompt.
    auto typed = c.typed.begin();
    for (const auto* answer :
         {&c.given.precision, &c.given.longitude, &c.given.latitude, &c.given.outputType}) {
      if (*answer) {
        allTyped.push_back(**answer);
      } else if (typed != c.typed.end()) {
        allTyped.push_back(*typed++);
      }
    }
    const Entry reference = enter(allTyped);
    const Entry entry = enter(c.typed, c.given);
    SCOPED_TRACE(reference.transcript);
    EXPECT_EQ(entry.settings, reference.settings);
    EXPECT_EQ(entry.transcript, reference.transcript);
    // At most, not exactly: a refusal may leave typed answers unread, but a given answer must
    // never cost a line from the keyboard.
    EXPECT_LE(entry.promptsAnswered, static_cast<int>(c.typed.size()));
  }
}

TEST(ParameterEntry, AGivenAnswerShowsNoControlCharacters) {
  // The line end inside the first answer is shown as '?', so it cannot break the prompt's line.
  // That answer is refused, so the second one is never reached.
  const Entry entry = enter({}, {"1\n2", "1\t", std::nullopt, std::nullopt});
  EXPECT_FALSE(entry.settings);
  EXPECT_EQ(entry.transcript, precisionPrompt + "1?2\n\nProgram aborted!\n");
}

// The line after "Program aborted!": the prompt's value, its rule and the answer as typed (a
// number as it stands, other text quoted, control characters as '?'), or where the input
// ended or failed.
TEST(ParameterEntry, ARefusalSaysWhy) {
  struct Case {
    std::vector<std::string> typed;
    // An errno value met once the typed lines are used up, or 0 for a plain end of input.
    int readError;
    std::string message;
  };
  // Blanks around a number are dropped, so " 0 " is reported as 0, while quoted text keeps its
  // last tab as '?'. An empty latitude after 31 and a typed 15.5 fail on the same value but get
  // different messages, since only the first was the program's own offer.
  const Case cases[] = {
      {{"abc"}, 0, "the precision value must be a number greater than 0; 'abc' was given"},
      {{"-1"}, 0, "the precision value must be a number greater than 0; -1 was given"},
      {{" 0 "}, 0, "the precision value must be a number greater than 0; 0 was given"},
      {{"1e39"},
       0,
       "the precision value must be a number greater than 0; 1e39 (beyond the range of a "
       "32-bit float) was given"},
      {{"\x1b[2J\t"}, 0, "the precision value must be a number greater than 0; '?[2J?' was given"},
      {{std::string(5000, '7')},
       0,
       "the precision value must be a number greater than 0; an answer of more than 4096 "
       "characters was given"},
      {{"", "2.5"}, 0, "lines of longitude must be a whole number, 3 or more; 2.5 was given"},
      {{"", "31", ""},
       0,
       "lines of latitude must be a whole number, 1 or more; the offered default 15.5 (half of "
       "31 lines of longitude) is not, so type a whole number"},
      {{"", "31", "15.5"},
       0,
       "lines of latitude must be a whole number, 1 or more; 15.5 was given"},
      {{"", "", "0"}, 0, "lines of latitude must be a whole number, 1 or more; 0 was given"},
      {{"", "", "", "5"}, 0, "the output type must be 1, 2, 3 or 4; 5 was given"},
      {{"", ""}, 0, "standard input ended at the prompt for lines of latitude"},
      {{""},
       EISDIR,
       "cannot read standard input at the prompt for lines of longitude: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Screen screen;
    ScriptedKeyboard keyboard(c.typed, c.readError);
    Refusal refusal;
    EXPECT_FALSE(readSettings(screen, keyboard, {}, &refusal));
    EXPECT_EQ(refusal.message(), c.message);
  }
}

// A terminal echoes what is typed, so the text stream prints no typed answer; a given one was
// never typed, and is printed.
TEST(ParameterEntry, OnATerminalOnlyGivenAnswersArePrinted) {
  std::FILE* input = std::tmpfile();
  std::FILE* output = std::tmpfile();
  ASSERT_TRUE(input != nullptr && output != nullptr);
  std::fputs("8\n", input);
  // The stream reads through the descriptor, so the buffered "8" has to be flushed to the file and
  // the offset put back at its start; rewind does both.
  std::rewind(input);
  {
    Screen screen;
    TextStream stream(::fileno(input), output, true);
    screen.setObserver(&stream);
    // Only the longitude is left to read, and the file holds just that one line. The empty
    // latitude then takes 8 / 2 = 4.
    EXPECT_TRUE(readSettings(screen, stream, {"64", std::nullopt, "", "2"}));
    // The stream is declared after the screen and so destroyed first; detaching it keeps the
    // screen from holding a pointer to it.
    screen.setObserver(nullptr);
  }
  std::rewind(output);
  std::string printed;
  // c stays an int so that EOF is distinct from every byte value.
  for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
    printed += static_cast<char>(c);
  }
  std::fclose(input);
  std::fclose(output);
  // The terminal itself showed "8" and its line end after the longitude prompt.
  EXPECT_EQ(printed, precisionPrompt + "64\n\n" + longitudePrompt +
                         "\nEnter lines of latitude [ 4 ] (Positive number, minimum of 1): "
                         "\n\nEnter output type [ 1 ] (1=char/int/long 2=float 3=double 4=long "
                         "double): 2\n\n");
}

}  // namespace
}  // namespace orbiform
