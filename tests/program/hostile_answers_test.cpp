// Whatever a person or a script types at the four prompts, the built program takes the value it
// names or rejects it: it never crashes, and a rejection leaves an earlier file as it was.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/answer_texts.h"
#include "support/mesh_fixtures.h"
#include "support/program_runner.h"

namespace orbiform {
namespace {

using testing::ProgramOptions;
using testing::readFile;
using testing::runProgramIn;
using testing::ScratchFolder;
using testing::writeFile;

using testing::earlierMesh;

// The smallest sphere keeps every accepted run short: precision 127, 3 meridians, 2 lines of
// latitude, whole numbers. The answer under test replaces one of these.
const std::array<std::string, 4> smallSphere = {"", "3", "2", ""};

struct Answer {
  std::string text;
  std::optional<std::string> sameAs;  // a plain answer giving the same file; none: rejected
};

const std::nullopt_t isRejected = std::nullopt;

struct PromptCases {
  const char* name;
  const char* rule;         // how a rejection's line on standard error starts
  std::vector<Answer> own;  // answers whose outcome depends on the prompt
};

const PromptCases prompts[] = {
    {"precision",
     "orbiform: the precision value must be a number greater than 0; ",
     {{" 5 ", "5"},
      {"+5", "5"},
      {"5e0", "5"},
      {"0.5E1", "5"},
      {"\t5\t", "5"},
      {"5\r", "5"},
      {"1e-45", "0.000000000000000000000000000000000000000000001"},
      {"1e-46", isRejected},  // positive, but its nearest float is 0
      {"3.4e38", "340000000000000000000000000000000000000"},
      {"3.5e38", isRejected}}},
    {"longitude",
     "orbiform: lines of longitude must be a whole number, 3 or more; ",
     {{"3.0", "3"},
      {"+3", "3"},
      {"30e-1", "3"},
      {" 4 ", "4"},
      {"2.9999999", "3"},  // its nearest float is 3
      {std::string(4095, ' ') + "3", "3"},
      {std::string(4096, ' ') + "3", isRejected},
      {"2", isRejected},
      {"3.5", isRejected}}},
    {"latitude",
     "orbiform: lines of latitude must be a whole number, 1 or more; ",
     {{"1", "1"},
      {"2.0", "2"},
      {"+2", "2"},
      {"3e0", "3"},
      {"", isRejected},  // the offered 1.5 is not whole
      {"1.5", isRejected},
      {"0.5", isRejected}}},
    {"output type",
     "orbiform: the output type must be 1, 2, 3 or 4; ",
     {{"2.0", "2"},
      {"4e0", "4"},
      {"+3", "3"},
      {" 2 ", "2"},
      {"4.0000001", "4"},  // its nearest float is 4
      {"5", isRejected},
      {"2.5", isRejected},
      {"4.5", isRejected}}},
};

std::string inputWith(std::size_t prompt, const std::string& answer) {
  std::string input;
  for (std::size_t i = 0; i < smallSphere.size(); ++i) {
    input += (i == prompt ? answer : smallSphere[i]) + "\n";
  }
  return input;
}

class HostileAnswers : public ::testing::Test {
 protected:
  // The file that a plain answer gives, made once.
  const std::string& referenceFile(std::size_t prompt, const std::string& answer) {
    const auto key = std::make_pair(prompt, answer);
    if (const auto found = m_references.find(key); found != m_references.end()) {
      return found->second;
    }
    ScratchFolder directory;
    ProgramOptions options;
    options.input = inputWith(prompt, answer);
    const auto run = runProgramIn(directory.path(), options);
    EXPECT_EQ(run.exitStatus, 0) << "plain answer " << answer;
    return m_references[key] = readFile(directory.path() / "DAZAZOVO.WLD");
  }

 private:
  std::map<std::pair<std::size_t, std::string>, std::string> m_references;
};

TEST_F(HostileAnswers, EachPromptTakesTheValueOrRejectsIt) {
  for (std::size_t prompt = 0; prompt < std::size(prompts); ++prompt) {
    std::vector<Answer> answers;
    for (const testing::RejectedAnswer& rejected : testing::rejectedEverywhere()) {
      answers.push_back({rejected.text, isRejected});
    }
    answers.insert(answers.end(), prompts[prompt].own.begin(), prompts[prompt].own.end());
    ASSERT_GE(answers.size(), 30u);
    for (const Answer& answer : answers) {
      SCOPED_TRACE(::testing::Message() << prompts[prompt].name << " answer "
                                        << ::testing::PrintToString(answer.text.substr(0, 30))
                                        << " (" << answer.text.size() << " bytes)");
      ScratchFolder directory;
      writeFile(directory.path() / "DAZAZOVO.WLD", earlierMesh);
      ProgramOptions options;
      options.input = inputWith(prompt, answer.text);
      const auto run = runProgramIn(directory.path(), options);
      EXPECT_EQ(run.signalNumber, 0);
      EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
      const std::string file = readFile(directory.path() / "DAZAZOVO.WLD");
      if (answer.sameAs) {
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_NE(run.output.find("File saved as DAZAZOVO.WLD!"), std::string::npos);
        EXPECT_EQ(file, referenceFile(prompt, *answer.sameAs));
        // Nothing, or where a tiny radius collapses type 1's faces, the one warning.
        EXPECT_TRUE(run.errors.empty() || (run.errors.starts_with("orbiform: warning: ") &&
                                           run.errors.find('\n') + 1 == run.errors.size()))
            << run.errors;
      } else {
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(run.output.ends_with("\n\nProgram aborted!\n"));
        EXPECT_EQ(file, earlierMesh);
        // One line that says why, whatever bytes the answer held.
        EXPECT_TRUE(run.errors.starts_with(prompts[prompt].rule)) << run.errors;
        // An empty answer took the offered default, which the line names as such.
        EXPECT_TRUE(run.errors.ends_with(answer.text.empty() ? " is not, so type a whole number\n"
                                                             : " was given\n"))
            << run.errors;
        EXPECT_LE(run.errors.size(), 200u);
        for (std::size_t at = 0; at + 1 < run.errors.size(); ++at) {
          const auto byte = static_cast<unsigned char>(run.errors[at]);
          const auto next = static_cast<unsigned char>(run.errors[at + 1]);
          EXPECT_TRUE(byte >= 0x20 && byte != 0x7f && !(byte == 0xc2 && next < 0xa0))
              << "a control character at " << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbiform
