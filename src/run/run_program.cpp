#include "run/run_program.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "frontends/progress_line.h"
#include "maths/random_source.h"
#include "mesh/counts.h"
#include "mesh/line_ranges.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "preview/preview_screen.h"
#include "run/line_chunks.h"
#include "run/parameter_entry.h"
#include "run/pass_wiring.h"
#include "screen/screen.h"
#include "system/file_error.h"
#include "system/interrupts.h"
#include "worldfile/totals_line.h"
#include "worldfile/world_file_size.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {

namespace {

constexpr std::uint8_t bannerColour = 14;
constexpr std::uint8_t endScreenColour = 7;
constexpr std::uint8_t fileErrorColour = 12;

// Shown where the end screen would be, so that it reads the same on every front end.
void showFileError(Screen& screen, const FileError& error) {
  screen.setTextGrid(TextGrid::rows25);
  screen.setTextColour(fileErrorColour);
  screen.write(error.what(), LineEnd::end);
  screen.write("", LineEnd::end);
}

// Leaves the progress line's row empty however the passes end, before anything is shown.
class ProgressErasure {
 public:
  explicit ProgressErasure(ProgressLine* line) : m_line(line) {}
  ~ProgressErasure() {
    if (m_line != nullptr) {
      m_line->erase();
    }
  }
  ProgressErasure(const ProgressErasure&) = delete;
  ProgressErasure& operator=(const ProgressErasure&) = delete;

 private:
  ProgressLine* m_line;
};

// Every meridian of every ring, the poles' rings included: what a front end paces its frames by.
void announcePass(const SphereSettings& settings, const RunFrontEnd& frontEnd) {
  if (frontEnd.presenter != nullptr) {
    frontEnd.presenter->beginPass(passPointCount(settings));
  }
}

// The file's sections in order, the preview drawn along with the vertices; returns the final
// running vertex count. With workers, the whole file is made ahead on their threads where the
// settings allow it, and written in order from a thread of its own, or from the run's thread
// where the sink must be written from there.
SignedIndex writeMesh(const SphereSettings& settings, WorldFileWriter& writer,
                      PreviewScreen& preview, const Screen& screen, const RunFrontEnd& frontEnd,
                      const RunRequest& request) {
  std::optional<LineChunks> chunks;
  if (request.lineWorkers > 0 && linesCanBeRanged(settings)) {
    chunks.emplace(
        settings, writer, request.lineWorkers, request.chunkShape,
        writer.writesInPlace() ? LineChunks::Writes::onRunThread : LineChunks::Writes::onOwnThread);
    if (!chunks->started()) {
      chunks.reset();
    }
  }
  const ProgressErasure erasure(frontEnd.progress);
  FrontEndTurns lines(writer, frontEnd, screen, settings, request.fileName);
  if (!chunks) {
    lines.writeCountLine(vertexCount(settings));
  }
  RandomSource random;
  preview.choosePreviewColour(random);
  announcePass(settings, frontEnd);
  SignedIndex vertexTotal;
  if (chunks && !frontEnd.canvasShown && frontEnd.presenter == nullptr) {
    vertexTotal = showChunkedVerticesUnseen(settings, *chunks, lines, preview);
  } else if (chunks) {
    ChunkedVertexSink points(*chunks, lines, preview);
    vertexTotal = generateVertices(settings, points);
  } else {
    VertexPassSink points(lines, preview);
    vertexTotal = generateVertices(settings, points);
  }
  // The preview's rows go to a text front end now; a progress line on the same terminal would
  // run into them.
  if (frontEnd.progress != nullptr) {
    frontEnd.progress->erase();
  }
  preview.finishPass();
  if (frontEnd.presenter != nullptr) {
    frontEnd.presenter->savingBegins();
  }
  if (chunks) {
    showChunkedPolygons(*chunks, lines);
  } else {
    generatePolygons(settings, lines);
  }
  return vertexTotal;
}

}  // namespace

void showStartScreen(Screen& screen) {
  screen.setGraphicsMode();
  screen.setTextGrid(TextGrid::rows60);
  screen.clear();
  screen.setTextColour(bannerColour);
  screen.write("Orbiform - v1.0 / August 1997 - Written by Tallowmere", LineEnd::end);
  screen.write("", LineEnd::end);
}

void showEndScreen(Screen& screen, const WholeCount& vertexTotal, const WholeCount& polygonTotal,
                   std::string_view fileName) {
  screen.setTextGrid(TextGrid::rows25);
  screen.setTextColour(endScreenColour);
  screen.write(formatTotalsLine(vertexTotal, polygonTotal), LineEnd::end);
  screen.write("", LineEnd::end);
  screen.write("    File saved as " + std::string(fileName) + "!", LineEnd::end);
  screen.write("", LineEnd::end);
  screen.write("", LineEnd::end);
}

RunOutcome runProgram(Screen& screen, Keyboard& keyboard, const WorldFileOpener& openWorldFile,
                      const RunFrontEnd& frontEnd, const RunRequest& request, Refusal* refusal) {
  // An interrupt unwinds the run from wherever it lands: the writer, destroyed unclosed, takes
  // its unfinished file with it, and the screen stays as it was.
  try {
    showStartScreen(screen);
    std::optional<SphereSettings> settings =
        readSettings(screen, keyboard, request.answers, refusal);
    if (!settings) {
      return RunOutcome::aborted;
    }
    settings->triangles = request.triangles;

    PreviewScreen preview(screen, *settings, frontEnd.presenter, frontEnd.canvasShown);
    preview.drawViewFrames();
    try {
      WorldFileWriter writer(openWorldFile);
      // A file that cannot fit is refused now, not after a long pass.
      writer.expectAtLeast(leastWorldFileSize(vertexCount(*settings), polygonTotal(*settings),
                                              WholeCount::fromWholeFloat(settings->longitudeLines),
                                              settings->triangles));
      const SignedIndex vertexTotal =
          writeMesh(*settings, writer, preview, screen, frontEnd, request);
      // Saved before the end screen says so: a file that fails at its last step must not be
      // reported as saved. Once it has its name, an interrupt is too late to undo that.
      writer.close();
      showEndScreen(screen, WholeCount(static_cast<Index>(vertexTotal)), polygonTotal(*settings),
                    request.fileName);
    } catch (const FileError& error) {
      showFileError(screen, error);
      if (frontEnd.fileErrors != nullptr) {
        std::fprintf(frontEnd.fileErrors, "%s\n", error.what());
        std::fflush(frontEnd.fileErrors);
      }
      return RunOutcome::fileError;
    }
  } catch (const Interrupted&) {
    return RunOutcome::interrupted;
  }
  return RunOutcome::saved;
}

int exitStatus(RunOutcome outcome, int interruptSignal) {
  switch (outcome) {
    case RunOutcome::saved:
      return 0;
    case RunOutcome::aborted:
      return 1;
    case RunOutcome::fileError:
      return 2;
    case RunOutcome::interrupted:
      return 128 + interruptSignal;
  }
  return 2;
}

}  // namespace orbiform
