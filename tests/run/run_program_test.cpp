/*
 * Drives runProgram from start to end with scripted answers, a screen in memory and a recording
 * file sink, then checks the outcome, the text shown and the bytes that reached the sink. The
 * helper run() wires these together: the screen reports to a Transcript, the factory lambda hands
 * out a RecordingSink tied to the caller's SinkRecord, and the results come back in a Run. A test
 * that needs a failure or an interrupt sets it in the record before the run and reads the record
 * afterwards. Tests that need another keyboard, a presenter or a throwing factory call runProgram
 * directly.
 */
#include "run/run_program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "screen/presenter.h"
#include "screen/screen.h"
#include "support/files.h"
#include "support/recording_sinks.h"
#include "support/scripted_console.h"
#include "system/byte_sink.h"
#include "system/file_error.h"
#include "system/interrupts.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {
namespace {

using testing::ScriptedKeyboard;
using testing::Transcript;

struct Run {
  RunOutcome outcome;
  std::string transcript;
  Screen screen;
};

std::unique_ptr<Run> run(std::vector<std::string> answers, testing::SinkRecord& file,
                         const RunRequest& request = {}) {
  // The Run is made first because the program draws on the very screen it holds, so a test can
  // still ask for rows and colours after the run.
  auto result = std::make_unique<Run>();
  Transcript transcript;
  result->screen.setObserver(&transcript);
  ScriptedKeyboard keyboard(std::move(answers));
  // The program gets a factory, not an open sink, so a run that stops before saving can be seen to
  // have created nothing. The lambda holds the record by reference, so the record must outlive the
  // run.
  result->outcome = runProgram(
      result->screen, keyboard, [&file] { return std::make_unique<testing::RecordingSink>(file); },
      {}, request);
  // The screen leaves this function inside the result while the transcript dies here; without this
  // the screen would keep a dangling observer.
  result->screen.setObserver(nullptr);
  result->transcript = transcript.text();
  return result;
}

const std::string defaultTranscriptEnd =
    "    Total vertices saved:        422        Total polygons saved:        450\n"
    "\n"
    "    File saved as DAZAZOVO.WLD!\n"
    "\n"
    "\n";

TEST(RunProgram, DefaultRunWritesTheGoldenFile) {
  testing::SinkRecord file;
  const auto result = run({"", "", "", ""}, file);
  EXPECT_EQ(result->outcome, RunOutcome::saved);
  EXPECT_TRUE(file.committed);
  EXPECT_EQ(file.bytes, testing::readFile(testing::goldenPath("default.wld")));
  // The 56 characters are the 53 of the title, two newlines and the E that begins the first
  // prompt.
  EXPECT_EQ(result->transcript.substr(0, 56),
            "Orbiform - v1.0 / August 1997 - Written by Tallowmere\n\nE");
  EXPECT_EQ(result->transcript.substr(result->transcript.size() - defaultTranscriptEnd.size()),
            defaultTranscriptEnd);
}

// The 874 lines are a count, 422 vertices, a count and 450 polygons. Vertex n stands on line n + 1
// and polygon n on line n + 424. The polygons are 30 triangles around the first vertex (424 to
// 453), 390 quads (454 to 843) and 30 triangles around vertex 421 (844 to 873).
TEST(RunProgram, DefaultFileLandmarks) {
  testing::SinkRecord file;
  run({"", "", "", ""}, file);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < file.bytes.size();) {
    const std::size_t end = file.bytes.find("\r\n", start);
    // Every line, the last included, must end in CR LF. Stopping here also matters for the loop:
    // npos + 2 wraps round to 1, and the scan would start again near the beginning.
    ASSERT_NE(end, std::string::npos);
    lines.push_back(file.bytes.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 874u);
  EXPECT_EQ(lines[0], " 422 ,");
  EXPECT_EQ(lines[1], " 0 , 0 ,-127 ,");
  EXPECT_EQ(lines[2], " 5 , 25 ,-125 ,");
  EXPECT_EQ(lines[212], " 26 , 123 , 13 ,");
  EXPECT_EQ(lines[422], " 0 , 0 , 127 ,");
  EXPECT_EQ(lines[423], " 450 ,");
  EXPECT_EQ(lines[424], "3,0, 2 , 1 ,0,");
  EXPECT_EQ(lines[454], "4, 1 , 2 , 32 , 31 ,0,");
  EXPECT_EQ(lines[844], "3, 391 , 392 , 421 ,0,");
  EXPECT_EQ(lines[873], "3, 420 , 391 , 421 ,0,");
}

TEST(RunProgram, RejectedValueTouchesNoFile) {
  // The first case is rejected at the first prompt, the second at the fourth after three accepted
  // defaults, so even the last answer must be checked before the file is created.
  for (const auto& answers : std::vector<std::vector<std::string>>{{"0"}, {"", "", "", "5"}}) {
    testing::SinkRecord file;
    const auto result = run(answers, file);
    EXPECT_EQ(result->outcome, RunOutcome::aborted);
    EXPECT_FALSE(file.created);
    EXPECT_EQ(exitStatus(result->outcome), 1);
  }
}

TEST(RunProgram, RejectionAtTheFirstPromptLeavesOnlyTheEntry) {
  testing::SinkRecord file;
  const auto result = run({"-1"}, file);
  EXPECT_EQ(result->transcript,
            "Orbiform - v1.0 / August 1997 - Written by Tallowmere\n\n"
            "Enter precision value [ 127 ] (Positive, non-zero value): -1\n\n"
            "Program aborted!\n");
  // The title is row 1, the prompt row 3 and the message row 5, with a blank row after each of the
  // first two.
  EXPECT_EQ(result->screen.rowText(5), "Program aborted!");
  EXPECT_EQ(result->screen.textColour(), 13);
}

// The run's thread alone, and with the lines made ahead in chunks of some 64 KiB.
RunRequest withWorkers(unsigned workers) {
  RunRequest request;
  request.lineWorkers = workers;
  request.chunkShape.bytes = std::size_t{64} << 10;
  return request;
}

TEST(RunProgram, FailedWriteIsReportedAndNothingIsSaved) {
  for (const unsigned workers : {0u, 3u})
    for (const std::size_t failAfter : {std::size_t{0}, std::size_t{5000}, std::size_t{20000}}) {
      SCOPED_TRACE(::testing::Message()
                   << workers << " workers, fails after " << failAfter << " bytes");
      testing::SinkRecord file;
      file.failAfter = failAfter;
      const auto result = run({"", "", "", ""}, file, withWorkers(workers));
      EXPECT_EQ(result->outcome, RunOutcome::fileError);
      EXPECT_EQ(exitStatus(result->outcome), 2);
      EXPECT_FALSE(file.committed);
      EXPECT_EQ(result->transcript.find("File saved"), std::string::npos);
      EXPECT_NE(result->transcript.find("Cannot write DAZAZOVO.WLD: No space left on device\n"),
                std::string::npos);
    }
}

TEST(RunProgram, UnopenableFileIsReported) {
  Screen screen;
  Transcript transcript;
  screen.setObserver(&transcript);
  ScriptedKeyboard keyboard({"", "", "", ""});
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void. The exception must come back as an outcome and a message, not leave runProgram.
  const RunOutcome outcome = runProgram(screen, keyboard, []() -> std::unique_ptr<ByteSink> {
    throw FileError("Cannot create DAZAZOVO.WLD: Permission denied");
  });
  screen.setObserver(nullptr);
  EXPECT_EQ(outcome, RunOutcome::fileError);
  EXPECT_EQ(screen.textColour(), 12);
  EXPECT_NE(transcript.text().find("Cannot create DAZAZOVO.WLD: Permission denied"),
            std::string::npos);
}

// Large enough that the writer's buffer flushes many times in each pass.
const std::vector<std::string> largeMesh = {"", "200", "200", ""};
constexpr std::size_t largeVertexSection = 600'000;  // a little less than it is

TEST(RunProgram, InterruptEndsTheRunAtOnceAndSavesNothing) {
  // The three points are the first byte, 300000 bytes (amid the vertices) and 1200000 bytes (past
  // them, among the polygons).
  for (const unsigned workers : {0u, 3u})
    for (const std::size_t interruptAfter :
         {std::size_t{1}, largeVertexSection / 2, largeVertexSection * 2}) {
      SCOPED_TRACE(::testing::Message()
                   << workers << " workers, interrupted after " << interruptAfter << " bytes");
      // Named so that it lives until the end of the round; an unnamed temporary would be gone
      // before the run starts.
      const InterruptHandlers handlers;
      testing::SinkRecord file;
      file.interruptAfter = interruptAfter;
      const auto result = run(largeMesh, file, withWorkers(workers));
      EXPECT_EQ(result->outcome, RunOutcome::interrupted);
      // A run ended by a signal exits with 128 plus its number, as shells report it: SIGTERM is
      // 15, which gives 143.
      EXPECT_EQ(exitStatus(result->outcome, SIGTERM), 128 + SIGTERM);
      EXPECT_FALSE(file.committed);
      // The pass stops at the next point: at most one more buffer goes out.
      EXPECT_LE(file.bytes.size(), interruptAfter + WorldFileWriter::defaultBufferSize);
      EXPECT_EQ(result->transcript.find("File saved"), std::string::npos);
    }
}

// Shows every frame and notes when it is told that saving begins.
class SavingWatcher final : public Presenter {
 public:
  explicit SavingWatcher(const testing::SinkRecord& file) : m_file(file) {}
  bool frameDue() override { return true; }
  // The count of savingBegins calls doubles as the switch: frames go to the first counter until it
  // leaves zero.
  void present(const Screen&) override { ++(m_savingTold ? m_framesAfter : m_framesBefore); }
  void savingBegins() override {
    ++m_savingTold;
    // Copied now because the record changes later: by the time the test looks, the file has been
    // committed.
    m_committedThen = m_file.committed;
  }

  const testing::SinkRecord& m_file;
  int m_framesBefore = 0;
  int m_framesAfter = 0;
  int m_savingTold = 0;
  bool m_committedThen = false;
};

// "Saving" is told once, after the vertex pass's last frame and before the file is saved,
// whether the run's thread makes the lines or workers make them ahead.
TEST(RunProgram, SavingIsToldBetweenThePassAndTheSave) {
  for (const unsigned workers : {0U, 2U}) {
    SCOPED_TRACE(::testing::Message() << workers << " workers");
    testing::SinkRecord file;
    SavingWatcher watcher(file);
    Screen screen;
    ScriptedKeyboard keyboard({"", "", "", ""});
    RunRequest request;
    request.lineWorkers = workers;
    EXPECT_EQ(
        runProgram(
            screen, keyboard, [&file] { return std::make_unique<testing::RecordingSink>(file); },
            {.presenter = &watcher}, request),
        RunOutcome::saved);
    EXPECT_EQ(watcher.m_savingTold, 1);
    EXPECT_GT(watcher.m_framesBefore, 0);
    EXPECT_EQ(watcher.m_framesAfter, 0);
    EXPECT_FALSE(watcher.m_committedThen);
    EXPECT_TRUE(file.committed);
  }
}

// A key press that lands as the answer is typed: the run goes no further than the next check.
class InterruptingKeyboard final : public Keyboard {
 public:
  std::optional<std::string> readLine(Screen& screen) override {
    // The interrupt is raised before the answer is handed back. The empty answer is one that other
    // tests show to be accepted as the default, so only the interrupt can end this run.
    requestInterrupt(SIGINT);
    screen.write("", LineEnd::end);
    return std::string();
  }
};

TEST(RunProgram, InterruptDuringTheEntryOpensNoFileForSaving) {
  const InterruptHandlers handlers;
  Screen screen;
  InterruptingKeyboard keyboard;
  testing::SinkRecord file;
  const RunOutcome outcome = runProgram(
      screen, keyboard, [&file] { return std::make_unique<testing::RecordingSink>(file); });
  EXPECT_EQ(outcome, RunOutcome::interrupted);
  EXPECT_FALSE(file.committed);
  EXPECT_EQ(exitStatus(outcome, SIGINT), 130);
}

}  // namespace
}  // namespace orbiform
