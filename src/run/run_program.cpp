#include "run/run_program.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "formats/convert_error.h"
#include "frontends/progress_line.h"
#include "maths/random_source.h"
#include "mesh/counts.h"
#include "mesh/line_ranges.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "preview/preview_screen.h"
#include "run/line_chunks.h"
#include "run/mesh_chunks.h"
#include "run/parameter_entry.h"
#include "run/pass_wiring.h"
#include "run/sphere_mesh.h"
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

// The preview's rows go to a text front end now; a progress line on the same terminal would
// run into them.
void endVertexPass(PreviewScreen& preview, const RunFrontEnd& frontEnd) {
  if (frontEnd.progress != nullptr) {
    frontEnd.progress->erase();
  }
  preview.finishPass();
  if (frontEnd.presenter != nullptr) {
    frontEnd.presenter->savingBegins();
  }
}

// The passes in order on the run's thread alone, into any writer of lines; returns the final
// running vertex count.
template <typename Writer>
SignedIndex writeInOrder(const SphereSettings& settings, FrontEndTurns<Writer>& lines,
                         PreviewScreen& preview, const RunFrontEnd& frontEnd) {
  RandomSource random;
  preview.choosePreviewColour(random);
  announcePass(settings, frontEnd);
  VertexPassSink points(lines, preview);
  const SignedIndex vertexTotal = generateVertices(settings, points);
  endVertexPass(preview, frontEnd);
  generatePolygons(settings, lines);
  return vertexTotal;
}

// The passes on the screen as the chunks are made; returns the final running vertex count.
template <typename Writer>
SignedIndex showChunks(const SphereSettings& settings, LineChunks& chunks,
                       FrontEndTurns<Writer>& lines, PreviewScreen& preview,
                       const RunFrontEnd& frontEnd) {
  RandomSource random;
  preview.choosePreviewColour(random);
  announcePass(settings, frontEnd);
  SignedIndex vertexTotal;
  if (!frontEnd.canvasShown && frontEnd.presenter == nullptr) {
    vertexTotal = showChunkedVerticesUnseen(settings, chunks, lines, preview);
  } else {
    ChunkedVertexSink points(chunks, lines, preview);
    vertexTotal = generateVertices(settings, points);
  }
  endVertexPass(preview, frontEnd);
  showChunkedPolygons(chunks, lines);
  return vertexTotal;
}

// The file's sections in order, the preview drawn along with the vertices; returns the final
// running vertex count. With workers, the whole file is made ahead on their threads where the
// settings allow it, and written in order from a thread of its own unless the sink must be
// written from the run's thread.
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
    return writeInOrder(settings, lines, preview, frontEnd);
  }
  return showChunks(settings, *chunks, lines, preview, frontEnd);
}

// The sphere in another format, through its writer: its limits judged before the passes,
// the file committed at the end. A mesh the format cannot hold is a file error.
SignedIndex writeMeshFile(const SphereSettings& settings, const WorldFileOpener& open,
                          PreviewScreen& preview, const Screen& screen, const RunFrontEnd& frontEnd,
                          const RunRequest& request) {
  const formats::FormatRow& row = formats::rowOf(*request.meshFormat);
  const std::unique_ptr<ByteSink> sink = open();
  const std::unique_ptr<formats::MeshWriter> writer = row.makeWriter(*sink, request.meshOptions);
  const Texturing texturing = texturingOf(request.meshOptions, writer->needs());
  const SphereLookup lookup(settings, texturing);
  SignedIndex vertexTotal = 0;
  try {
    formats::MeshSummary summary = sphereSummary(settings, false, texturing);
    // The format's limits judge the counts alone, at once, before the bounds' pass of the
    // vertices.
    if (row.requireFits != nullptr) {
      row.requireFits(summary, request.meshOptions);
    }
    sink->expectAtLeast(row.leastSize(summary, request.meshOptions));
    if (writer->needs().bounds) {
      summary = sphereSummary(settings, true, texturing);
    }
    const ProgressErasure erasure(frontEnd.progress);
    MeshWriterLines meshLines(*writer, settings, texturing);
    FrontEndTurns lines(meshLines, frontEnd, screen, settings, request.fileName);
    std::optional<MeshFileChunks> file;
    std::optional<LineChunks> chunks;
    if (request.lineWorkers > 0 && linesCanBeRanged(settings) &&
        formats::linesMadeAhead(row, request.meshOptions)) {
      file.emplace(settings, row, request.meshOptions, summary, *sink);
      chunks.emplace(*file, request.lineWorkers, request.chunkShape,
                     sink->writesInPlace() ? LineChunks::Writes::onRunThread
                                           : LineChunks::Writes::onOwnThread);
      if (!chunks->started()) {
        chunks.reset();
      }
    }
    if (chunks) {
      vertexTotal = showChunks(settings, *chunks, lines, preview, frontEnd);
    } else {
      writer->begin(summary, lookup);
      vertexTotal = writeInOrder(settings, lines, preview, frontEnd);
      writer->finish(summary);
    }
  } catch (const formats::ConvertError& error) {
    throw FileError("Cannot save " + request.fileName + ": " + error.what());
  }
  sink->commit();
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
      if (request.meshFormat) {
        const SignedIndex vertexTotal =
            writeMeshFile(*settings, openWorldFile, preview, screen, frontEnd, request);
        showEndScreen(screen, WholeCount(static_cast<Index>(vertexTotal)), polygonTotal(*settings),
                      request.fileName);
        return RunOutcome::saved;
      }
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
