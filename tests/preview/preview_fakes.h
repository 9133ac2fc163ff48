#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "run/run_program.h"
#include "screen/canvas.h"
#include "screen/presenter.h"
#include "screen/screen.h"
#include "support/recording_sinks.h"
#include "support/scripted_console.h"

namespace orbiform::testing {

// Always gives the same number, so that a test picks the preview colour.
struct FixedRandom {
  double value;
  double next() const { return value; }
};

struct Snapshot {
  Canvas canvas;
  std::string statusRow;
  std::string totalsRow;
  std::string rowAfterTotals;
};

inline Snapshot snapshotOf(const Screen& screen) {
  return {screen.canvas(), screen.rowText(49), screen.rowText(51), screen.rowText(52)};
}

// Due at the chosen points of the pass (counted from 1); keeps what it was shown.
class ChosenFrames final : public Presenter {
 public:
  explicit ChosenFrames(std::set<int> duePoints) : m_duePoints(std::move(duePoints)) {}
  bool frameDue() override { return m_duePoints.contains(++m_point); }
  void present(const Screen& screen) override { shown.push_back(snapshotOf(screen)); }

  std::vector<Snapshot> shown;

 private:
  std::set<int> m_duePoints;
  int m_point = 0;
};

// A whole run with the default answers, watched by `presenter`; the text it printed.
struct WatchedRun {
  RunOutcome outcome;
  std::string transcript;
};

inline WatchedRun runWatched(Presenter& presenter,
                             std::vector<std::string> answers = {"", "", "", ""}) {
  Screen screen;
  Transcript transcript;
  screen.setObserver(&transcript);
  ScriptedKeyboard keyboard(std::move(answers));
  SinkRecord file;
  const RunOutcome outcome = runProgram(
      screen, keyboard, [&file] { return std::make_unique<RecordingSink>(file); },
      RunFrontEnd{&presenter});
  screen.setObserver(nullptr);
  return {outcome, transcript.text()};
}

}  // namespace orbiform::testing
