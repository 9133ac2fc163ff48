#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "formats/format_table.h"
#include "formats/format_writers.h"
#include "formats/texture_image.h"
#include "frontends/front_end_choice.h"
#include "frontends/progress_line.h"
#include "frontends/terminal/terminal.h"
#include "frontends/terminal/terminal_fit.h"
#include "frontends/terminal/terminal_session.h"
#include "frontends/text_stream.h"
#include "frontends/text_stream_reason.h"
#include "frontends/window_module.h"
#include "preview/preview_screen.h"
#include "run/command_line.h"
#include "run/help_text.h"
#include "run/line_chunks.h"
#include "run/mesh_chunks.h"
#include "run/run_program.h"
#include "run/texture_output.h"
#include "screen/screen.h"
#include "system/background_sink.h"
#include "system/file_error.h"
#include "system/interrupts.h"
#include "system/option_reader.h"
#include "system/output_file.h"
#include "system/process_setup.h"
#include "system/usable_cpus.h"
#include "worldfile/world_file_writer.h"

namespace {

// A front end or a file name that cannot be used, or a failure before the run: nothing was
// written.
constexpr int cannotStartStatus = 2;
// The run stopped by a failure of its own (out of memory, say): nothing was saved.
constexpr int stoppedStatus = 2;

// What a front end's run came to; none when the front end asked for could not start, or the
// program stopped before a run (it said why).
using Outcome = std::optional<orbiform::RunOutcome>;

// A file's writes go to a second thread, which overlaps them with the passes: the sink's own,
// or, when workers make the lines ahead, the one that writes their chunks. A device's or a
// pipe's stay on the run's thread, where an interrupt breaks off a write that waits for a slow
// reader (workers still make their lines ahead). On one CPU the second thread would only add
// a copy of every byte and a switch of threads per slot.
orbiform::WorldFileOpener openerOf(const orbiform::RunRequest& request, unsigned lineWorkers) {
  const std::string outputPath = request.outputPath;
  const orbiform::OutputFile::Existing existing = request.existing;
  // The request's own: the end screen reads what the file says at its commit.
  const auto savedAs = std::const_pointer_cast<std::string>(request.savedAs);
  const std::optional<orbiform::formats::Format> format = request.meshFormat;
  const orbiform::formats::WriterOptions options = request.meshOptions;
  return [=]() -> std::unique_ptr<orbiform::ByteSink> {
    std::unique_ptr<orbiform::OutputFile> file = orbiform::OutputFile::create(
        outputPath, orbiform::OutputFile::TemporaryKind::unnamedWhereSupported, existing,
        [savedAs](const std::string& name) {
          if (savedAs) {
            *savedAs = name;
          }
        });
    // A companion beside the file (a textured OBJ's .mtl), saved first.
    if (orbiform::keepsCompanion(format, options)) {
      return orbiform::withCompanion(std::move(file), format, options, outputPath, existing);
    }
    if (file->writesInPlace() || lineWorkers > 0 || orbiform::usableCpuCount() <= 1) {
      return file;
    }
    return orbiform::BackgroundSink::open(
        [&file] { return std::unique_ptr<orbiform::ByteSink>(std::move(file)); });
  };
}

// Workers make the lines ahead of the world file and the text formats; another mesh file's
// writer runs on the run's thread, its writes on a second one.
unsigned linesMadeAhead(const orbiform::RunRequest& request) {
  const bool ahead = !request.meshFormat ||
                     orbiform::formats::linesMadeAhead(
                         orbiform::formats::rowOf(*request.meshFormat), request.meshOptions);
  return ahead ? request.lineWorkers : 0;
}

// The line after "Program aborted!" that says why.
void sayRefusal(const orbiform::Refusal& refusal) {
  std::fprintf(stderr, "orbiform: %s\n", refusal.message().c_str());
}

// Type 1's whole numbers can leave faces of a small sphere without area: said once the file
// is saved, the run and its status as they are.
void warnOfFacesWithoutArea(std::uint64_t faces, const orbiform::RunRequest& request) {
  if (faces == 0) {
    return;
  }
  std::fprintf(stderr,
               "orbiform: warning: %llu %s of %s %s no area: output type 1 takes every "
               "coordinate down to a whole number; --type=2 writes floats\n",
               static_cast<unsigned long long>(faces), faces == 1 ? "face" : "faces",
               orbiform::savedName(request).c_str(), faces == 1 ? "has" : "have");
}

bool toStandardOutput(const orbiform::RunRequest& request) {
  return orbiform::OutputFile::isStandardOutput(request.outputPath);
}

// Whether two descriptors reach the same file: the same terminal, pipe or file.
bool sameFile(int first, int second) {
  struct stat a {};
  struct stat b {};
  return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

orbiform::RunOutcome runOnTextStream(orbiform::Screen& screen,
                                     const orbiform::RunRequest& request) {
  // With the world file on standard output, the transcript goes to standard error.
  const bool transcriptOnErrors = toStandardOutput(request);
  orbiform::TextStream stream(STDIN_FILENO, transcriptOnErrors ? stderr : stdout,
                              ::isatty(STDIN_FILENO) == 1);
  // Long runs show how far they are on standard error, when that is a terminal.
  const std::unique_ptr<orbiform::ProgressLine> progress =
      orbiform::ProgressLine::onStandardError();
  orbiform::RunFrontEnd frontEnd;
  frontEnd.progress = progress.get();
  frontEnd.canvasShown = false;
  std::uint64_t facesWithoutArea = 0;
  frontEnd.facesWithoutArea = &facesWithoutArea;
  // A file error also reaches standard error, unless that is where the transcript is read.
  if (!transcriptOnErrors && !sameFile(STDOUT_FILENO, STDERR_FILENO)) {
    frontEnd.fileErrors = stderr;
  }
  orbiform::Refusal refusal;
  const orbiform::RunOutcome outcome = [&] {
    const orbiform::ScopedObserver observed(screen, stream);
    return orbiform::runProgram(screen, stream, openerOf(request, linesMadeAhead(request)),
                                frontEnd, request, &refusal);
  }();
  stream.flush();
  if (outcome == orbiform::RunOutcome::aborted) {
    sayRefusal(refusal);
  }
  warnOfFacesWithoutArea(facesWithoutArea, request);
  // The transcript is a side channel: its loss is noted, the outcome stays the file's.
  if (const int error = stream.outputError(); error != 0 && !transcriptOnErrors) {
    std::fprintf(stderr, "orbiform: Cannot write standard output: %s\n",
                 orbiform::FileError::reasonOf(error).c_str());
  }
  return outcome;
}

// The display the environment names, X's first; empty when none is named.
std::string namedDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

orbiform::RunOutcome runInWindow(orbiform::Screen& screen, orbiform::WindowFrontEnd& window,
                                 const orbiform::RunRequest& request) {
  orbiform::Refusal refusal;
  std::uint64_t facesWithoutArea = 0;
  const orbiform::RunOutcome outcome = orbiform::runProgram(
      screen, window, openerOf(request, linesMadeAhead(request)),
      {.presenter = &window, .facesWithoutArea = &facesWithoutArea}, request, &refusal);
  warnOfFacesWithoutArea(facesWithoutArea, request);
  if (outcome == orbiform::RunOutcome::aborted) {
    sayRefusal(refusal);
    // In the window too, under "Program aborted!": a desktop may draw no title to say it in.
    screen.showOverlay(refusal.message());
  }
  // The end screen, or the message that ended the run, stays until the user has read it; an
  // interrupt ends the program at once.
  if (outcome != orbiform::RunOutcome::interrupted) {
    window.waitForDismissal(
        screen, outcome == orbiform::RunOutcome::aborted ? refusal.message() : std::string());
  }
  return outcome;
}

orbiform::RunOutcome runOnTerminal(orbiform::Screen& screen, orbiform::TerminalSession& session,
                                   orbiform::ColourUse colours,
                                   const orbiform::RunRequest& request) {
  using orbiform::PreviewScreen;
  const orbiform::TerminalViews views{{PreviewScreen::leftFrame, PreviewScreen::rightFrame},
                                      PreviewScreen::statusRow,
                                      PreviewScreen::totalsRow + 1};
  orbiform::Terminal terminal(
      screen, views,
      {STDIN_FILENO, STDOUT_FILENO, orbiform::dotStyleForTerm(), colours,
       orbiform::smallestTerminal, &session,
       colours == orbiform::ColourUse::colours ? orbiform::backgroundForTerm()
                                               : orbiform::Background::none});
  orbiform::Refusal refusal;
  std::uint64_t facesWithoutArea = 0;
  const orbiform::RunOutcome outcome = [&] {
    const orbiform::ScopedObserver observed(screen, terminal);
    return orbiform::runProgram(screen, terminal, openerOf(request, linesMadeAhead(request)),
                                {.presenter = &terminal, .facesWithoutArea = &facesWithoutArea},
                                request, &refusal);
  }();
  terminal.finish(outcome == orbiform::RunOutcome::interrupted
                      ? orbiform::Terminal::LastScreen::dropped
                      : orbiform::Terminal::LastScreen::shown);
  // Once the terminal is back as it was, so that the line stays under the answers.
  if (outcome == orbiform::RunOutcome::aborted) {
    sayRefusal(refusal);
  }
  warnOfFacesWithoutArea(facesWithoutArea, request);
  return outcome;
}

// The folder a desktop's launcher means: HOME, or the account's own when HOME is unset.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return home;
  }
  const passwd* account = ::getpwuid(::getuid());
  return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
}

// Where the file goes, for the window's title: the file's full path.
std::string documentPath(const std::string& fileName) {
  if (fileName == orbiform::OutputFile::standardOutput) {
    return orbiform::OutputFile::shownName(fileName);
  }
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(fileName, error);
  return error ? fileName : full.lexically_normal().string();
}

// The name the title gives: a numbered file's is the first free one now, which it takes at
// the end unless another program takes it first (the end screen says the name taken).
std::string titledName(const orbiform::RunRequest& request) {
  if (request.existing == orbiform::OutputFile::Existing::numbered) {
    return orbiform::OutputFile::firstFreeNumberedName(request.outputPath);
  }
  return request.outputPath;
}

// What the front end's choice depends on, as found now.
orbiform::Surroundings probeSurroundings() {
  orbiform::Surroundings found;
  found.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  found.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  found.inForeground = found.inputIsTerminal && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
  if (const char* term = std::getenv("TERM")) {
    found.term = term;
  }
  found.localeIsUtf8 = orbiform::localeIsUtf8();
  found.size = orbiform::terminalSize(STDOUT_FILENO);
  found.display = namedDisplay();
  // Without a display the module is never wanted: it is not even looked for.
  if (!found.display.empty()) {
    found.moduleRefusal = orbiform::WindowModule::refusal();
  }
  return found;
}

// Runs on the front end chosen; one that cannot start after all (no window opens, the
// terminal's settings cannot be read) is noted among what was found, and the choice is made
// again without it, so each front end is tried once.
Outcome runOnFrontEnd(const orbiform::FrontEndRequest& asked, orbiform::Screen& screen,
                      const orbiform::RunRequest& request) {
  orbiform::Surroundings found = probeSurroundings();
  for (;;) {
    const orbiform::FrontEndDecision decision = orbiform::chooseFrontEnd(asked, found);
    if (!decision.use) {
      std::fprintf(stderr, "orbiform: %s\n", decision.refusal.c_str());
      return std::nullopt;
    }
    switch (*decision.use) {
      case orbiform::FrontEnd::window: {
        std::string whyNot;
        if (const auto module =
                orbiform::WindowModule::open(documentPath(titledName(request)), whyNot)) {
          return runInWindow(screen, module->window(), request);
        }
        if (whyNot.empty()) {
          found.windowFailed = true;
        } else {
          found.moduleRefusal = whyNot;
        }
        break;
      }
      case orbiform::FrontEnd::terminal: {
        const orbiform::ColourUse colours =
            orbiform::coloursWanted() ? orbiform::ColourUse::colours : orbiform::ColourUse::none;
        std::optional<orbiform::TerminalSession> session;
        try {
          session.emplace(STDIN_FILENO, STDOUT_FILENO, colours);
        } catch (const std::runtime_error& error) {
          found.terminalFailed = error.what();
          break;
        }
        return runOnTerminal(screen, *session, colours, request);
      }
      case orbiform::FrontEnd::textStream:
        if (!decision.whyTextStream.empty()) {
          orbiform::sayWhyTextStream(decision.whyTextStream);
        }
        return runOnTextStream(screen, request);
    }
  }
}

// How the program ends: the outcome, and the interrupt that ended the run or 0.
struct Ending {
  Outcome outcome;
  int signalNumber = 0;
};

Ending runWithHandlers(const orbiform::FrontEndRequest& asked,
                       const orbiform::RunRequest& request) {
  orbiform::InterruptHandlers interrupts;
  Outcome outcome;
  {
    orbiform::Screen screen;
    outcome = runOnFrontEnd(asked, screen, request);
  }
  // Whatever the outcome: an interrupt after the file got its name cannot undo the save,
  // once the end screen is out, but the program still ends by it.
  return {outcome, interrupts.restore()};
}

// The answers given and the file's name, from the command line.
orbiform::RunRequest requestOf(const orbiform::CommandLine& line) {
  orbiform::RunRequest request;
  request.answers = line.answers;
  request.triangles = line.triangles;
  request.meshFormat = line.meshFormat;
  request.meshOptions = line.meshOptions;
  request.shape = line.shape;
  request.lineWorkers = orbiform::LineChunks::workersFor(orbiform::usableCpuCount());
  if (!line.outputPath.empty()) {
    request.outputPath = line.outputPath;
    request.fileName = orbiform::OutputFile::shownName(line.outputPath);
  }
  if (line.keepExisting) {
    request.existing = orbiform::OutputFile::Existing::keep;
  } else if (line.fromDesktop && !line.outputPath.empty() && !toStandardOutput(request)) {
    // From the desktop's menu, a name given takes the next free number: no earlier file of
    // the user's home is ever replaced.
    request.existing = orbiform::OutputFile::Existing::numbered;
    request.savedAs = std::make_shared<std::string>();
  }
  return request;
}

Ending run(const orbiform::CommandLine& line, orbiform::RunRequest request,
           const orbiform::ClosedAtStart& closed) {
  // A descriptor found closed was opened on /dev/null: saving there would save nothing.
  if (closed.output && toStandardOutput(request)) {
    std::fprintf(stderr, "orbiform: Cannot write standard output: %s\n",
                 orbiform::closedOutputReason);
    return {};
  }
  if (line.fromDesktop) {
    const std::string home = homeFolder();
    if (home.empty() || ::chdir(home.c_str()) != 0) {
      std::fprintf(stderr, "orbiform: cannot enter the home folder %s: %s\n", home.c_str(),
                   home.empty() ? "HOME is not set" : std::strerror(errno));
      return {};
    }
  }
  // A numbered textured OBJ and its .mtl take one number, chosen now, which both then keep.
  if (request.existing == orbiform::OutputFile::Existing::numbered) {
    if (const auto paired =
            orbiform::numberedPairName(request.meshFormat, line.imagePath, request.outputPath)) {
      request.outputPath = *paired;
      request.fileName = orbiform::OutputFile::shownName(*paired);
      request.existing = orbiform::OutputFile::Existing::keep;
    }
  }
  // A name given, or one to keep, is refused now, before anything is shown or asked, where
  // the file could surely not be made or must not be.
  if (!line.outputPath.empty() || line.keepExisting) {
    try {
      orbiform::OutputFile::check(request.outputPath, request.existing);
    } catch (const orbiform::FileError& error) {
      std::fprintf(stderr, "orbiform: %s\n", error.what());
      return {};
    }
  }
  // The image too: one that cannot be read, or is neither PNG nor JPEG, is refused before
  // anything is shown or written.
  if (!line.imagePath.empty()) {
    try {
      orbiform::takeImage(line.imagePath, request.meshFormat, request.outputPath, request.existing,
                          request.meshOptions);
    } catch (const orbiform::FileError& error) {
      std::fprintf(stderr, "orbiform: %s\n", error.what());
      return {};
    } catch (const orbiform::formats::ImageRefusal& error) {
      std::fprintf(stderr, "orbiform: %s\n", error.what());
      return {};
    }
  }
  return runWithHandlers({line.frontEnd, line.fromDesktop, toStandardOutput(request)}, request);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const orbiform::CommandLine line = orbiform::parseCommandLine(arguments);
  switch (line.action) {
    case orbiform::CommandLine::Action::help:
      std::fputs(orbiform::helpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? EXIT_SUCCESS : cannotStartStatus;
    case orbiform::CommandLine::Action::version:
      std::fputs(orbiform::versionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? EXIT_SUCCESS : cannotStartStatus;
    case orbiform::CommandLine::Action::usageError:
      std::fputs(orbiform::usageLines("orbiform", line.error).c_str(), stderr);
      return orbiform::usageStatus;
    case orbiform::CommandLine::Action::run:
      break;
  }
  if (const std::optional<std::string> refusal =
          orbiform::imageOutputRefusal(line.imagePath, line.meshFormat, line.outputPath)) {
    std::fputs(orbiform::usageLines("orbiform", *refusal).c_str(), stderr);
    return orbiform::usageStatus;
  }
  const std::optional<orbiform::ClosedAtStart> closed = orbiform::prepareProcess();
  if (!closed) {
    return cannotStartStatus;
  }
  const orbiform::RunRequest request = requestOf(line);
  const std::string& fileName = request.fileName;
  Ending ending;
  // Whatever else goes wrong ends with its cause named, and after the unwinding that takes
  // an unfinished file away with its owner.
  try {
    ending = run(line, request, *closed);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "orbiform: stopped: out of memory; %s was not saved\n", fileName.c_str());
    return stoppedStatus;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orbiform: stopped: %s; %s was not saved\n", error.what(),
                 fileName.c_str());
    return stoppedStatus;
  }
  // The handlers found are back: an interrupted run ends by its signal.
  if (ending.signalNumber != 0) {
    std::fflush(nullptr);
    orbiform::endBySignal(ending.signalNumber);
  }
  if (!ending.outcome) {
    return cannotStartStatus;
  }
  return orbiform::exitStatus(*ending.outcome, ending.signalNumber);
}
