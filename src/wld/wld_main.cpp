// wld: checks a world file and converts it to and from the formats other tools open.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "system/build_commit.h"
#include "system/file_error.h"
#include "system/input_file.h"
#include "system/interrupts.h"
#include "system/option_reader.h"
#include "system/output_file.h"
#include "system/process_setup.h"
#include "system/safe_text.h"
#include "wld/check/check.h"
#include "wld/check/check_report.h"
#include "wld/check/mesh_check.h"
#include "wld/command_line.h"
#include "wld/fault_report.h"
#include "wld/help_text.h"
#include "wld/progress.h"

namespace {

using namespace orbiform;
using namespace orbiform::wld;
using formats::Format;

// One line on standard error, with every control character from a file or a name as '?'.
void sayError(const std::string& line) {
  std::fprintf(stderr, "%s\n", safeText(line).c_str());
}

int printed(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? statusSound : statusFailed;
}

// The report on standard output; false, with the reason on standard error, when it cannot be
// written (a full disk, a closed descriptor).
bool writeReport(const std::string& text) {
  errno = 0;
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "wld: Cannot write the report to standard output: %s\n",
                 FileError::reasonOf(error).c_str());
    return false;
  }
  return true;
}

std::string shownName(const std::string& name) {
  return name == "-" ? "standard input" : name;
}

// Says why the command could not end, and in the JSON report too where one is asked for.
void sayFault(const Request& request, const std::exception_ptr& fault) {
  const std::string name = shownName(request.input);
  const FaultReport report = reportOf(name, request.inputFormat, fault);
  for (const std::string& line : report.lines) {
    sayError(line);
  }
  if (request.json) {
    writeReport(formatErrorJson(name, report.status, report.message, report.line, report.column));
  }
}

// Where the check sets aside what does not fit in memory: TMPDIR when set, else beside the
// input (on the disk that holds it), else /tmp.
std::vector<std::string> spillFolders(const std::string& file) {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') {
    return {tmpdir};
  }
  std::vector<std::string> folders;
  if (file != "-") {
    const std::size_t slash = file.rfind('/');
    folders.push_back(slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash));
  }
  folders.push_back("/tmp");
  return folders;
}

// A world file, or a mesh of another format.
CheckReport checkFile(const std::string& path, Format format, const CheckOptions& options) {
  if (formats::isWorldFile(format)) {
    return checkWorldFile(*InputFile::open(path, InputFile::Rereading::notNeeded), options);
  }
  return checkMesh(*InputFile::open(path, InputFile::Rereading::needed), format, options);
}

int runCheck(const Request& request) {
  const std::string name = shownName(request.input);
  Progress progress("checking " + name);
  try {
    CheckOptions options;
    options.spillFolders = spillFolders(request.input);
    options.openAllowed = request.openAllowed;
    options.progress = [&](const CheckProgress& at) {
      progress.show(at.done, at.total,
                    "pass " + std::to_string(at.pass) + " of " + std::to_string(at.passes), at.pass,
                    at.lines);
    };
    const CheckReport report = checkFile(request.input, request.inputFormat.format, options);
    progress.erase();
    const std::string text =
        request.json ? formatCheckJson(name, report) : formatCheckTable(safeText(name), report);
    if (!writeReport(text)) {
      return statusFailed;
    }
    return report.sound() ? statusSound : statusFaults;
  } catch (...) {
    // An interrupt or a want of memory passes on.
    progress.erase();
    sayFault(request, std::current_exception());
  }
  return statusFailed;
}

// Whether the input and the output are one regular file: by name or descriptor, standard
// input and output included.
bool sameFile(const std::string& input, const std::string& output) {
  struct stat in {};
  struct stat out {};
  const bool inFound =
      input == "-" ? ::fstat(STDIN_FILENO, &in) == 0 : ::stat(input.c_str(), &in) == 0;
  const bool outFound = OutputFile::isStandardOutput(output) ? ::fstat(STDOUT_FILENO, &out) == 0
                                                             : ::stat(output.c_str(), &out) == 0;
  return inFound && outFound && S_ISREG(in.st_mode) && in.st_dev == out.st_dev &&
         in.st_ino == out.st_ino;
}

int runConvert(const Request& request) {
  const std::string name = shownName(request.input);
  if (sameFile(request.input, request.output)) {
    sayError("wld: " + name + " is both the input and the output");
    return statusFailed;
  }
  Progress progress("converting " + name);
  formats::ConvertOptions options = request.options;
  options.progress = [&](const formats::ConvertProgress& at) {
    const std::string shown =
        at.passes > 1 ? "pass " + std::to_string(at.pass) + " of " + std::to_string(at.passes) : "";
    progress.show(at.done, at.total, shown, at.pass, at.lines);
  };
  options.warn = [&](const std::string& warning) {
    progress.erase();
    sayError("wld: " + name + ": " + warning);
  };
  try {
    const Format from = request.inputFormat.format;
    const auto out = OutputFile::create(request.output);
    const int passes = formats::passesOf(from, request.to, options, out->canRewrite());
    const auto source = InputFile::open(
        request.input, passes > 1 ? InputFile::Rereading::needed : InputFile::Rereading::notNeeded);
    formats::convert(*source, from, request.to, *out, options);
    progress.erase();
    return statusSound;
  } catch (...) {
    // An interrupt or a want of memory passes on.
    progress.erase();
    sayFault(request, std::current_exception());
  }
  return statusFailed;
}

// The command, with interrupts handled: an interrupt unwinds the work, so that its owner
// removes an unfinished output; the signal is raised again once the handlers found are back.
// One that comes after the output got its name, or once the check is done, cannot undo that:
// the report or the output stays, and wld still ends by the signal.
int runCommand(const Request& request) {
  int status = statusFailed;
  int signalNumber = 0;
  {
    InterruptHandlers handlers;
    try {
      status = request.action == Request::Action::check ? runCheck(request) : runConvert(request);
    } catch (const Interrupted& interrupted) {
      signalNumber = interrupted.signalNumber();
    } catch (const std::bad_alloc&) {
      std::fputs("wld: out of memory\n", stderr);
    }
    if (const int late = handlers.restore(); signalNumber == 0) {
      signalNumber = late;
    }
  }
  if (signalNumber != 0) {
    endBySignal(signalNumber);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<ClosedAtStart> closed = prepareProcess();
  if (!closed) {
    return statusFailed;
  }
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Request request =
      parseCommandLine(arguments, {closed->output, &OutputFile::isStandardOutput});
  switch (request.action) {
    case Request::Action::help:
      return printed(helpText());
    case Request::Action::version:
      return printed(versionText("wld"));
    case Request::Action::refused:
      if (request.status == usageStatus) {
        std::fputs(usageLines("wld", safeText(request.error)).c_str(), stderr);
      } else {
        sayError("wld: " + request.error);
      }
      return request.status;
    case Request::Action::check:
    case Request::Action::convert:
      break;
  }
  return runCommand(request);
}
