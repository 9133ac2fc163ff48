#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "formats/format_table.h"
#include "maths/whole_count.h"
#include "run/line_chunks.h"
#include "run/parameter_entry.h"
#include "run/run_front_end.h"
#include "system/byte_sink.h"
#include "system/output_file.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {

class Screen;
class Keyboard;

// interrupted: SIGINT, SIGTERM or SIGHUP (or a front end's request) ended the run; the world
// file was left as it was.
enum class RunOutcome { saved, aborted, fileError, interrupted };

// Opens the sink of the world file; the program's opens DAZAZOVO.WLD in the current directory.
using WorldFileOpener = std::function<std::unique_ptr<ByteSink>()>;

// What the user settled before the run: answers the entry does not ask for, and the name the
// end screen gives the file (the opener's).
struct RunRequest {
  GivenAnswers answers;
  std::string fileName{worldFileName};
  // Threads that make the file's lines ahead of the run's own (LineChunks::workersFor); none:
  // the run's thread makes every line. The chunks' shape is for tests.
  unsigned lineWorkers = 0;
  LineChunkShape chunkShape;
  // What the program's opener opens: a path, or "-" for standard output.
  std::string outputPath{worldFileName};
  // What becomes of what holds that name: replaced, kept, or passed over for a numbered name.
  OutputFile::Existing existing = OutputFile::Existing::replace;
  // Where the opener's file says the numbered name it took at the commit: the end screen's.
  std::shared_ptr<const std::string> savedAs;
  // Each band's polygon as two triangles.
  bool triangles = false;
  // Another format than the world file's, written straight from the passes; the opener's
  // sink then takes that file.
  std::optional<formats::Format> meshFormat;
  formats::WriterOptions meshOptions;
  // The part of the sphere made and where it stands; the whole sphere at the origin.
  ShapeSettings shape;
};

// The whole run, phase after phase: start screen, entry, frames, vertex pass, polygons,
// end screen. Returns how it ended; the exit status follows from it. An aborted run says why
// in `refusal`, when given.
RunOutcome runProgram(Screen& screen, Keyboard& keyboard, const WorldFileOpener& openWorldFile,
                      const RunFrontEnd& frontEnd = {}, const RunRequest& request = {},
                      Refusal* refusal = nullptr);

// The name the file was saved under: the numbered one it took, or the request's.
std::string savedName(const RunRequest& request);

void showStartScreen(Screen& screen);
void showEndScreen(Screen& screen, const WholeCount& vertexTotal, const WholeCount& polygonTotal,
                   std::string_view fileName = worldFileName);

// 0 saved, 1 aborted, 2 file error, 128 + the signal number when interrupted.
int exitStatus(RunOutcome outcome, int interruptSignal = 0);

}  // namespace orbiform
