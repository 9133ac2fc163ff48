#include "run/run_program.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "frontends/progress_line.h"
#include "maths/random_source.h"
#include "mesh/counts.h"
#include "preview/preview_screen.h"
#include "run/flat_faces.h"
#include "run/parameter_entry.h"
#include "run/run_progress.h"
#include "run/sphere_file_passes.h"
#include "screen/presenter.h"
#include "screen/screen.h"
#include "system/file_error.h"
#include "system/interrupts.h"
#include "worldfile/totals_line.h"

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

// The passes on the run's screen and front end: the preview draws every point, the front end
// gets its turns, and the progress line's row is left empty before anything else is shown.
class RunObserver final : public PassObserver {
 public:
  RunObserver(PreviewScreen& preview, const Screen& screen, const RunFrontEnd& frontEnd,
              const SphereSettings& settings, std::string_view fileName,
              std::optional<FileCounts> fileCounts)
      : m_fileCounts(fileCounts),
        m_preview(preview),
        m_screen(screen),
        m_frontEnd(frontEnd),
        m_settings(settings),
        m_fileName(fileName),
        m_vertexTotal(vertexCount(settings)),
        m_polygonTotal(polygonTotal(settings)) {}

  // Every meridian of every ring, the poles' rings included: what a front end paces its
  // frames by.
  void vertexPassBegins() override {
    RandomSource random;
    m_preview.choosePreviewColour(random);
    if (m_frontEnd.presenter != nullptr) {
      m_frontEnd.presenter->beginPass(passPointCount(m_settings));
    }
  }
  bool showsEveryPoint() const override {
    return m_frontEnd.canvasShown || m_frontEnd.presenter != nullptr;
  }
  void point(const Vertex& vertex, SignedIndex runningVertexCount) override {
    m_preview.showPoint(vertex, runningVertexCount);
  }
  // The preview's rows go to a text front end now; a progress line on the same terminal would
  // run into them.
  void vertexPassEnds() override {
    if (m_frontEnd.progress != nullptr) {
      m_frontEnd.progress->erase();
    }
    // The final totals are the file's, as its format counts them.
    if (m_fileCounts) {
      m_preview.showTotals(static_cast<SignedIndex>(m_fileCounts->vertices),
                           WholeCount(Index{m_fileCounts->faces}));
    }
    m_preview.finishPass();
    if (m_frontEnd.presenter != nullptr) {
      m_frontEnd.presenter->savingBegins();
    }
  }
  // The progress line when it is due and, in the polygon pass, where the screen stands still,
  // the presenter's word with its user (a window must answer a close meanwhile).
  void turn(std::uint64_t vertexLines, std::uint64_t polygonLines) override {
    if (m_frontEnd.progress != nullptr && m_frontEnd.progress->due()) {
      m_frontEnd.progress->show(
          progressText(m_fileName, vertexLines, m_vertexTotal, polygonLines, m_polygonTotal));
    }
    if (m_frontEnd.presenter != nullptr && polygonLines > 0) {
      m_frontEnd.presenter->keepResponsive(m_screen);
    }
  }
  void passesEnd() override {
    if (m_frontEnd.progress != nullptr) {
      m_frontEnd.progress->erase();
    }
  }

 private:
  std::optional<FileCounts> m_fileCounts;
  PreviewScreen& m_preview;
  const Screen& m_screen;
  const RunFrontEnd& m_frontEnd;
  const SphereSettings& m_settings;
  std::string m_fileName;
  WholeCount m_vertexTotal;
  WholeCount m_polygonTotal;
};

// The counts of a file other than the world file, as its format counts them; none for the
// world file, whose counts are the run's.
std::optional<FileCounts> fileCountsFor(const SphereSettings& settings, const RunRequest& request) {
  if (!request.meshFormat || formats::isWorldFile(*request.meshFormat)) {
    return std::nullopt;
  }
  return fileCountsOf(settings, formats::rowOf(*request.meshFormat), request.meshOptions);
}

// The file in the request's format, on the run's screen; returns the final running vertex
// count. The progress line's row is empty once it returns, however it ends.
SignedIndex writeFile(const SphereSettings& settings, const WorldFileOpener& open,
                      PreviewScreen& preview, const Screen& screen, const RunFrontEnd& frontEnd,
                      const RunRequest& request) {
  SphereFileRequest file;
  file.format = request.meshFormat.value_or(formats::formatOfUnnamed());
  file.options = request.meshOptions;
  file.lineWorkers = request.lineWorkers;
  file.chunkShape = request.chunkShape;
  file.fileName = request.fileName;
  const ProgressErasure erasure(frontEnd.progress);
  RunObserver observer(preview, screen, frontEnd, settings, request.fileName,
                       fileCountsFor(settings, request));
  return writeSphereFileWith(settings, file, open, &observer);
}

// Type 1's whole numbers can leave faces without area: counted, where the front end asks,
// beside the passes.
void startFlatFaceCount(std::optional<FacesWithoutAreaCount>& count, const SphereSettings& settings,
                        const RunFrontEnd& frontEnd, const RunRequest& request) {
  if (frontEnd.facesWithoutArea != nullptr && settings.outputType == 1.0f) {
    count.emplace(settings, formats::rowOf(request.meshFormat.value_or(formats::formatOfUnnamed())),
                  request.lineWorkers > 0);
  }
}

// Once the file is saved.
void noteFacesWithoutArea(std::optional<FacesWithoutAreaCount>& count,
                          const RunFrontEnd& frontEnd) {
  if (count) {
    *frontEnd.facesWithoutArea = count->result();
  }
}

}  // namespace

std::string savedName(const RunRequest& request) {
  return request.savedAs && !request.savedAs->empty() ? *request.savedAs : request.fileName;
}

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
    settings->shape = request.shape;

    PreviewScreen preview(screen, *settings, frontEnd.presenter, frontEnd.canvasShown);
    preview.drawViewFrames();
    std::optional<FacesWithoutAreaCount> flatFaces;
    startFlatFaceCount(flatFaces, *settings, frontEnd, request);
    try {
      const SignedIndex vertexTotal =
          writeFile(*settings, openWorldFile, preview, screen, frontEnd, request);
      // Saved before the end screen says so: a file that fails at its last step must not be
      // reported as saved. Once it has its name, an interrupt is too late to undo that.
      const std::optional<FileCounts> counts = fileCountsFor(*settings, request);
      showEndScreen(
          screen, WholeCount(counts ? Index{counts->vertices} : static_cast<Index>(vertexTotal)),
          counts ? WholeCount(Index{counts->faces}) : polygonTotal(*settings), savedName(request));
      noteFacesWithoutArea(flatFaces, frontEnd);
    } catch (const FileError& error) {
      showFileError(screen, error);
      if (frontEnd.fileErrors != nullptr) {
        std::fprintf(frontEnd.fileErrors, "orbiform: %s\n", error.what());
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
