// wld: checks a world file and converts it to and from the formats other tools open.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/convert.h"
#include "formats/convert_error.h"
#include "formats/format_table.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_summary.h"
#include "formats/option_refusal.h"
#include "frontends/progress_line.h"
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
#include "worldfile/world_file_reader.h"

namespace {

using namespace orbiform;
using namespace orbiform::wld;
using namespace orbiform::formats;

constexpr int statusSound = 0;
constexpr int statusFaults = 1;
constexpr int statusUnreadable = 2;

// The paragraph in lines of at most 79 columns, broken at blanks.
std::string wrapped(std::string paragraph) {
  std::size_t lineStart = 0;
  std::size_t lastBlank = std::string::npos;
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    if (paragraph[i] == ' ') {
      lastBlank = i;
    }
    if (i - lineStart >= 79 && lastBlank != std::string::npos && lastBlank > lineStart) {
      paragraph[lastBlank] = '\n';
      lineStart = lastBlank + 1;
    }
  }
  return paragraph + "\n";
}

// The help, its formats from the format table.
std::string helpText() {
  std::string written;
  for (const FormatRow& row : formatTable()) {
    if (row.makeWriter != nullptr) {
      written += (written.empty() ? "" : ", ") + std::string(".") + std::string(row.name) + " (" +
                 std::string(row.described) + ")";
    }
  }
  const std::string paragraph =
      "wld convert writes the world file FILE as OUT, in the format OUT's "
      "extension names: " +
      written + ". A " + formatNames(Listed::read, ".") + " FILE converts to a world file OUT.WLD.";
  return R"(Usage: wld check [--json] [--from=FORMAT] FILE
       wld convert [--normals] [--binary] [--triangles] [--up=y|z]
                   [--from=FORMAT] [--to=FORMAT] FILE OUT
       wld -h|--help | -V|--version
Check a mesh, or convert a world file to and from the formats other tools open.

wld check reads a world file, or the mesh of a FILE named .obj, .ply, .stl or
.glb, and reports its counts, bounds, centre and radius, and every fault of the
mesh: corners that name no vertex, repeated corners, polygons without area,
edges not used by exactly two polygons, winding that disagrees between
neighbours, a closed mesh that faces inwards.
      --json             the report as one JSON object
      --from=FORMAT      )" +
         formatNames(Listed::every, "") + R"(, whatever FILE's name; a
                           FILE of none of these extensions, - too, is read
                           as a world file

)" + wrapped(paragraph) +
         R"(      --normals          per-vertex normals in OBJ, PLY and glTF
      --binary           binary little-endian PLY
      --triangles        a polygon of four corners or more as triangles: a
                           quadrilateral (a, b, c, d) as (b, c, d), (a, b, d)
      --up=y|z           y: Y up for OBJ, PLY and STL, (x, y, z) written as
                           (x, z, -y); z, the default, keeps the file's Z up;
                           into a .wld, y reads FILE as Y up and turns it back
      --from=FORMAT      FILE's format, as for check
      --to=FORMAT        )" +
         formatNames(Listed::every, "") + R"(, whatever OUT's name; needed
                           when OUT is -, standard output

FILE may be - for standard input. Options may be abbreviated (--js, --norm).
  -h, --help             display this help and exit
  -V, --version          output version information and exit

Exit status:
  0    check: the mesh is sound; convert: the file was written
  1    check: the mesh has faults
  2    the input cannot be read or is malformed, the output cannot be written,
       or they are the same file
  64   the command line was not understood

Full documentation: man wld; the world file's grammar: man 5 wld
)";
}

// One line on standard error, with every control character from a file or a name as '?'.
void sayError(const std::string& line) {
  std::fprintf(stderr, "%s\n", safeText(line).c_str());
}

int usageError(const std::string& message) {
  std::fputs(usageLines("wld", safeText(message)).c_str(), stderr);
  return usageStatus;
}

int showHelp() {
  std::fputs(helpText().c_str(), stdout);
  return std::fflush(stdout) == 0 ? statusSound : statusUnreadable;
}

int showVersion() {
  std::fputs(versionText("wld").c_str(), stdout);
  return std::fflush(stdout) == 0 ? statusSound : statusUnreadable;
}

// A command's options and operands, read the way both programs read theirs; the first of
// --help, --version or a fault, in the order given, ends the reading.
struct CommandWords {
  std::vector<OptionReader::Item> options;
  std::vector<std::string> operands;
  std::optional<int> endedWith;  // the exit status of a help, a version or a usage error
};

CommandWords readCommand(std::span<const KnownOption> known, std::span<const std::string> words) {
  CommandWords read;
  OptionReader reader("wld", known, words);
  for (;;) {
    OptionReader::Item item = reader.next();
    switch (item.kind) {
      case OptionReader::Item::Kind::end:
        return read;
      case OptionReader::Item::Kind::fault:
        read.endedWith = usageError(item.value);
        return read;
      case OptionReader::Item::Kind::operand:
        read.operands.push_back(std::move(item.value));
        break;
      case OptionReader::Item::Kind::option:
        if (item.code == helpCode || item.code == versionCode) {
          read.endedWith = item.code == helpCode ? showHelp() : showVersion();
          return read;
        }
        read.options.push_back(std::move(item));
        break;
    }
  }
}

std::string shownName(const std::string& name) {
  return name == "-" ? "standard input" : name;
}

// Shows "wld: WHAT NAME: 45% (line 1234)" on a terminal's standard error; with a pass, "wld:
// WHAT NAME: pass 2 of 9: 45%". The share never goes back within a pass.
class Progress {
 public:
  explicit Progress(const std::string& what)
      : m_line(ProgressLine::onStandardError()), m_what(safeText(what)) {}
  void show(std::uint64_t line, std::uint64_t lines) { show(line, lines, {}, 0, true); }
  void show(std::uint64_t done, std::uint64_t total, std::string_view pass,
            std::uint64_t passNumber, bool lines) {
    if (passNumber != m_pass) {
      m_pass = passNumber;
      m_percent = 0;
    }
    if (total > 0) {
      const double share = static_cast<double>(done) / static_cast<double>(total) * 100;
      m_percent = std::max(m_percent, static_cast<std::uint64_t>(std::min(share, 100.0)));
    }
    if (!m_line || !m_line->due()) {
      return;
    }
    std::string text = "wld: " + m_what;
    if (!pass.empty()) {
      text += ": ";
      text += pass;
    }
    if (total > 0) {
      text += ": " + std::to_string(m_percent) + "%";
    }
    if (lines) {
      text += " (line " + std::to_string(done) + ")";
    }
    m_line->show(text);
  }
  void erase() {
    if (m_line) {
      m_line->erase();
    }
  }

 private:
  std::unique_ptr<ProgressLine> m_line;
  std::string m_what;
  std::uint64_t m_pass = 0;
  std::uint64_t m_percent = 0;
};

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

// FILE's format: the one --from names, else its name's extension's, else (standard input
// too) a world file's, taken for want of a name.
struct InputFormat {
  Format format = Format::world;
  bool guessed = false;
};

// The input's format, or the status of the usage error that --from made.
std::optional<int> readInputFormat(const CommandWords& words, const std::string& file,
                                   InputFormat& input) {
  const std::optional<Format> named = formatOfName(file);
  input = {named.value_or(Format::world), !named.has_value()};
  for (const OptionReader::Item& option : words.options) {
    if (option.code != fromCode) {
      continue;
    }
    const std::optional<Format> from = formatOfValue(option.value);
    if (!from) {
      return usageError("--from takes " + formatNames(Listed::every, "") + ", not '" +
                        option.value + "'");
    }
    if (named && *named != *from) {
      return usageError("--from names another format than '" + file + "'");
    }
    input = {*from, false};
  }
  return std::nullopt;
}

// A file whose format no name told, refused for what its first line holds, may well be a
// mesh of another format: say how to name it. An empty one is only empty.
void sayFormatHint(const std::string& name, const InputFormat& input,
                   const WorldFileSyntaxError& error) {
  const bool empty =
      std::string_view(error.what()).find("found the end of the file") != std::string_view::npos;
  if (input.guessed && error.line() == 1 && !empty) {
    sayError("wld: " + name + " was read as a world file; name another format with --from (" +
             formatNames(Listed::read, "") + ")");
  }
}

// Says why a check could not judge its file, in JSON too; rethrows any other fault.
void sayCheckFault(const std::string& name, const InputFormat& input, bool json,
                   const std::exception_ptr& fault) {
  const auto report = [&](std::string_view status, const char* message, std::uint64_t line,
                          std::uint64_t column) {
    if (json) {
      writeReport(formatErrorJson(name, status, message, line, column));
    }
  };
  try {
    std::rethrow_exception(fault);
  } catch (const WorldFileSyntaxError& error) {
    sayError(describeSyntaxError(name, error));
    sayFormatHint(name, input, error);
    report("malformed", error.what(), error.line(), error.column());
  } catch (const MeshSyntaxError& error) {
    sayError(describeMeshError(name, error));
    report("malformed", error.what(), error.inText() ? error.line() : 0, error.column());
  } catch (const InputChanged& error) {
    sayError("wld: " + name + " " + error.what());
    report("unreadable", error.what(), 0, 0);
  } catch (const FileError& error) {
    sayError(std::string("wld: ") + error.what());
    report("unreadable", error.what(), 0, 0);
  }
}

// A world file, or a mesh of another format.
CheckReport checkFile(const std::string& path, Format format, const CheckOptions& options) {
  if (format == Format::world) {
    return checkWorldFile(*InputFile::open(path, InputFile::Rereading::notNeeded), options);
  }
  return checkMesh(*InputFile::open(path, InputFile::Rereading::needed), format, options);
}

int runCheck(const std::vector<std::string>& arguments, const ClosedAtStart& closed) {
  const CommandWords words = readCommand(optionsOf(Command::check), arguments);
  if (words.endedWith) {
    return *words.endedWith;
  }
  const bool json =
      std::any_of(words.options.begin(), words.options.end(),
                  [](const OptionReader::Item& option) { return option.code == jsonCode; });
  const std::vector<std::string>& files = words.operands;
  if (files.size() != 1) {
    return usageError(files.empty() ? "check needs a FILE" : "check takes one FILE");
  }
  InputFormat input;
  if (const std::optional<int> status = readInputFormat(words, files[0], input)) {
    return *status;
  }
  // A closed standard output was opened on /dev/null: no report would reach anyone.
  if (closed.output) {
    sayError(std::string("wld: Cannot write the report to standard output: ") + closedOutputReason);
    return statusUnreadable;
  }
  const std::string name = shownName(files[0]);
  Progress progress("checking " + name);
  try {
    CheckOptions options;
    options.spillFolders = spillFolders(files[0]);
    options.progress = [&](const CheckProgress& at) {
      progress.show(at.done, at.total,
                    "pass " + std::to_string(at.pass) + " of " + std::to_string(at.passes), at.pass,
                    at.pass == 1);
    };
    const CheckReport report = checkFile(files[0], input.format, options);
    progress.erase();
    const std::string text =
        json ? formatCheckJson(name, report) : formatCheckTable(safeText(name), report);
    if (!writeReport(text)) {
      return statusUnreadable;
    }
    return report.sound() ? statusSound : statusFaults;
  } catch (...) {
    // An interrupt or a want of memory passes on.
    progress.erase();
    sayCheckFault(name, input, json, std::current_exception());
  }
  return statusUnreadable;
}

// What a convert command asks for, its command line judged.
struct ConvertRequest {
  ConvertOptions options;
  std::string input;
  std::string output;
  InputFormat inputFormat;
  Format from = Format::world;
  Format to = Format::world;
  bool upGiven = false;
};

// The options read into the request; a usage error's status, reported, when one is refused.
std::optional<int> readConvertOptions(const CommandWords& words, ConvertRequest& request,
                                      std::optional<Format>& chosen) {
  for (const OptionReader::Item& option : words.options) {
    const std::string& value = option.value;
    if (option.code == trianglesCode) {
      request.options.triangles = true;
    } else if (option.code == normalsCode) {
      request.options.normals = true;
    } else if (option.code == binaryCode) {
      request.options.binary = true;
    } else if (option.code == upCode) {
      if (value != "y" && value != "z") {
        return usageError("--up takes y or z, not '" + value + "'");
      }
      request.options.up = value == "y" ? UpAxis::y : UpAxis::z;
      request.upGiven = true;
    } else if (option.code == toCode) {
      chosen = formatOfValue(value);
      if (!chosen) {
        return usageError("--to takes " + formatNames(Listed::every, "") + ", not '" + value + "'");
      }
    }
  }
  return std::nullopt;
}

// The formats of the two files, by their names and --to.
std::optional<int> readConvertFormats(ConvertRequest& request, std::optional<Format> chosen) {
  std::optional<Format> output = formatOfName(request.output);
  if (chosen) {
    if (output && *output != *chosen) {
      return usageError("--to names another format than '" + request.output + "'");
    }
    output = chosen;
  } else if (!output && OutputFile::isStandardOutput(request.output)) {
    return usageError("standard output needs the format: --to=" + formatNames(Listed::written, ""));
  }
  if (!output) {
    return usageError("cannot tell the format of '" + request.output + "': name it " +
                      formatNames(Listed::every, "."));
  }
  const Format input = request.inputFormat.format;
  const bool toWorld = *output == Format::world;
  if (toWorld && rowOf(input).openReader == nullptr) {
    return usageError("a world file is made from a " + formatNames(Listed::read, ".") +
                      " file (--from names a FILE's format)");
  }
  if (!toWorld && input != Format::world) {
    return usageError("convert turns a world file into " + request.output + "'s format, or a " +
                      formatNames(Listed::read, ".") + " into a .wld");
  }
  request.from = input;
  request.to = *output;
  return std::nullopt;
}

// Each option only for the formats whose row takes it.
std::optional<int> requireOptionsTaken(const ConvertRequest& request) {
  std::vector<WriterOption> named;
  if (request.upGiven) {
    named.push_back(WriterOption::up);
  }
  if (request.options.normals) {
    named.push_back(WriterOption::normals);
  }
  if (request.options.binary) {
    named.push_back(WriterOption::binary);
  }
  if (const std::optional<std::string> refusal = optionRefusal(request.to, named, request.from)) {
    return usageError(*refusal);
  }
  return std::nullopt;
}

// The request, or the status of the usage error (or help) that ended its reading.
std::optional<int> readConvertRequest(const std::vector<std::string>& arguments,
                                      ConvertRequest& request) {
  const CommandWords words = readCommand(optionsOf(Command::convert), arguments);
  if (words.endedWith) {
    return words.endedWith;
  }
  std::optional<Format> chosen;
  if (const std::optional<int> status = readConvertOptions(words, request, chosen)) {
    return status;
  }
  if (words.operands.size() != 2) {
    return usageError("convert needs FILE and OUT");
  }
  request.input = words.operands[0];
  request.output = words.operands[1];
  if (const std::optional<int> status =
          readInputFormat(words, request.input, request.inputFormat)) {
    return status;
  }
  if (const std::optional<int> status = readConvertFormats(request, chosen)) {
    return status;
  }
  return requireOptionsTaken(request);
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

// Says the fault of a conversion that could not be made.
void sayConvertFault(const std::string& name, const InputFormat& input,
                     const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const WorldFileSyntaxError& error) {
    sayError(describeSyntaxError(name, error));
    sayFormatHint(name, input, error);
  } catch (const MeshSyntaxError& error) {
    sayError(describeMeshError(name, error));
  } catch (const ConvertError& error) {
    sayError("wld: " + name + ": " + error.what());
  } catch (const InputChanged& error) {
    sayError("wld: " + name + " " + error.what());
  } catch (const FileError& error) {
    sayError(std::string("wld: ") + error.what());
  }
}

int runConvert(const std::vector<std::string>& arguments, const ClosedAtStart& closed) {
  ConvertRequest request;
  if (const std::optional<int> status = readConvertRequest(arguments, request)) {
    return *status;
  }
  if (closed.output && OutputFile::isStandardOutput(request.output)) {
    sayError(std::string("wld: Cannot write standard output: ") + closedOutputReason);
    return statusUnreadable;
  }
  const std::string name = shownName(request.input);
  if (sameFile(request.input, request.output)) {
    sayError("wld: " + name + " is both the input and the output");
    return statusUnreadable;
  }
  Progress progress("converting " + name);
  request.options.progress = [&](std::uint64_t pass, std::uint64_t passes, std::uint64_t line,
                                 std::uint64_t lines) {
    const std::string shown =
        passes > 1 ? "pass " + std::to_string(pass) + " of " + std::to_string(passes) : "";
    progress.show(line, lines, shown, pass, true);
  };
  request.options.warn = [&](const std::string& warning) {
    progress.erase();
    sayError("wld: " + name + ": " + warning);
  };
  try {
    const auto out = OutputFile::create(request.output);
    const int passes = passesOf(request.from, request.to, request.options, out->canRewrite());
    const auto source = InputFile::open(
        request.input, passes > 1 ? InputFile::Rereading::needed : InputFile::Rereading::notNeeded);
    convert(*source, request.from, request.to, *out, request.options);
    progress.erase();
    return statusSound;
  } catch (const Interrupted&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    progress.erase();
    sayConvertFault(name, request.inputFormat, std::current_exception());
  }
  return statusUnreadable;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<ClosedAtStart> closed = prepareProcess();
  if (!closed) {
    return statusUnreadable;
  }
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The program's own options come before the command; the command's after it.
  const auto command = std::find_if(
      arguments.begin(), arguments.end(),
      [](const std::string& word) { return word.empty() || word[0] != '-' || word == "-"; });
  const std::span<const std::string> before(arguments.begin(), command);
  if (const CommandWords words = readCommand(optionsOf(Command::none), before); words.endedWith) {
    return *words.endedWith;
  }
  if (command == arguments.end()) {
    return usageError("a command is needed: check or convert");
  }
  if (*command == "help") {
    return showHelp();
  }
  const std::vector<std::string> rest(command + 1, arguments.end());
  if (*command == "check" || *command == "convert") {
    int status = statusUnreadable;
    int signalNumber = 0;
    {
      // An interrupt unwinds the work, so that its owner removes an unfinished output; the
      // signal is raised again once the handlers found are back. One that comes after the
      // output got its name, or once the check is done, cannot undo that: the report or the
      // output stays, and wld still ends by the signal.
      InterruptHandlers handlers;
      try {
        status = *command == "check" ? runCheck(rest, *closed) : runConvert(rest, *closed);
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
  return usageError("unknown command '" + *command + "'");
}
