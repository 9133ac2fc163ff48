// wld: checks a world file and converts it to and from the formats other tools open.
#include <algorithm>
#include <array>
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
#include "formats/mesh_reader.h"
#include "formats/world_writer.h"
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
#include "worldfile/world_file_reader.h"

namespace {

using namespace orbiform;
using namespace orbiform::wld;
using namespace orbiform::formats;

constexpr int statusSound = 0;
constexpr int statusFaults = 1;
constexpr int statusUnreadable = 2;

constexpr std::string_view helpText =
    R"(Usage: wld check [--json] FILE
       wld convert [--normals] [--binary] [--up=y|z] [--to=FORMAT] FILE OUT
       wld -h|--help | -V|--version
Check a world file, or convert it to and from the formats other tools open.

wld check reads a world file and reports its counts, bounds, centre and radius,
and every fault of the mesh: corners that name no vertex, repeated corners,
polygons without area, edges not used by exactly two polygons, winding that
disagrees between neighbours, a closed mesh that faces inwards.
      --json             the report as one JSON object

wld convert writes the world file FILE as OUT, in the format OUT's extension
names: .obj, .ply (ASCII), .stl (binary) or .glb (binary glTF 2.0). A .obj,
.ply or .stl FILE converts to a world file OUT.WLD.
      --normals          per-vertex normals in OBJ, PLY and glTF
      --binary           binary little-endian PLY
      --up=y|z           y: Y up for OBJ, PLY and STL, (x, y, z) written as
                           (x, z, -y); z, the default, keeps the file's Z up
      --to=FORMAT        obj, ply, stl or glb, whatever OUT's name; needed
                           when OUT is -, standard output

FILE may be - for standard input. Options may be abbreviated (--js, --norm).
  -h, --help             display this help and exit
  -V, --version          output version information and exit

Exit status:
  0    check: the mesh is sound; convert: the file was written
  1    check: the mesh has faults
  2    the input cannot be read or is malformed, or the output cannot be
       written
  64   the command line was not understood

Full documentation: man wld; the world file's grammar: man 5 wld
)";

enum OptionCode : int {
  helpCode = 256,
  versionCode,
  jsonCode,
  normalsCode,
  binaryCode,
  upCode,
  toCode,
};

constexpr KnownOption helpOption{"help", false, helpCode, 'h'};
constexpr KnownOption versionOption{"version", false, versionCode, 'V'};
constexpr std::array<KnownOption, 2> programOptions{{helpOption, versionOption}};
constexpr std::array<KnownOption, 3> checkOptions{
    {{"json", false, jsonCode}, helpOption, versionOption}};
constexpr std::array<KnownOption, 6> convertOptions{{{"normals", false, normalsCode},
                                                     {"binary", false, binaryCode},
                                                     {"up", true, upCode},
                                                     {"to", true, toCode},
                                                     helpOption,
                                                     versionOption}};

// One line on standard error, with every control character from a file or a name as '?'.
void sayError(const std::string& line) {
  std::fprintf(stderr, "%s\n", safeText(line).c_str());
}

int usageError(const std::string& message) {
  std::fputs(usageLines("wld", safeText(message)).c_str(), stderr);
  return usageStatus;
}

int showHelp() {
  std::fputs(helpText.data(), stdout);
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

int runCheck(const std::vector<std::string>& arguments, const ClosedAtStart& closed) {
  const CommandWords words = readCommand(checkOptions, arguments);
  if (words.endedWith) {
    return *words.endedWith;
  }
  const bool json = !words.options.empty();
  const std::vector<std::string>& files = words.operands;
  if (files.size() != 1) {
    return usageError(files.empty() ? "check needs a FILE" : "check takes one FILE");
  }
  // A closed standard output was opened on /dev/null: no report would reach anyone.
  if (closed.output) {
    sayError(std::string("wld: Cannot write the report to standard output: ") + closedOutputReason);
    return statusUnreadable;
  }
  const std::string name = shownName(files[0]);
  Progress progress("checking " + name);
  try {
    const auto input = InputFile::open(files[0], InputFile::Rereading::notNeeded);
    CheckOptions options;
    options.spillFolders = spillFolders(files[0]);
    options.progress = [&](const CheckProgress& at) {
      progress.show(at.done, at.total,
                    "pass " + std::to_string(at.pass) + " of " + std::to_string(at.passes), at.pass,
                    at.pass == 1);
    };
    const CheckReport report = checkWorldFile(*input, options);
    progress.erase();
    const std::string text =
        json ? formatCheckJson(name, report) : formatCheckTable(safeText(name), report);
    if (!writeReport(text)) {
      return statusUnreadable;
    }
    return report.sound() ? statusSound : statusFaults;
  } catch (const WorldFileSyntaxError& error) {
    progress.erase();
    sayError(describeSyntaxError(name, error));
    if (json) {
      writeReport(formatErrorJson(name, "malformed", error.what(), error.line(), error.column()));
    }
  } catch (const FileError& error) {
    progress.erase();
    sayError(std::string("wld: ") + error.what());
    if (json) {
      writeReport(formatErrorJson(name, "unreadable", error.what(), 0, 0));
    }
  }
  return statusUnreadable;
}

int runConvert(const std::vector<std::string>& arguments, const ClosedAtStart& closed) {
  const CommandWords words = readCommand(convertOptions, arguments);
  if (words.endedWith) {
    return *words.endedWith;
  }
  ConvertOptions options;
  const std::vector<std::string>& files = words.operands;
  std::optional<Format> chosen;
  bool upGiven = false;
  for (const OptionReader::Item& option : words.options) {
    const std::string& value = option.value;
    switch (option.code) {
      case normalsCode:
        options.normals = true;
        break;
      case binaryCode:
        options.binary = true;
        break;
      case upCode:
        if (value != "y" && value != "z") {
          return usageError("--up takes y or z, not '" + value + "'");
        }
        options.up = value == "y" ? UpAxis::y : UpAxis::z;
        upGiven = true;
        break;
      case toCode:
        chosen = formatOfName("." + value);
        if (!chosen || *chosen == Format::world) {
          return usageError("--to takes obj, ply, stl or glb, not '" + value + "'");
        }
        break;
      default:
        break;
    }
  }
  if (files.size() != 2) {
    return usageError("convert needs FILE and OUT");
  }
  std::optional<Format> output = formatOfName(files[1]);
  if (chosen) {
    if (output && *output != *chosen) {
      return usageError("--to names another format than '" + files[1] + "'");
    }
    output = chosen;
  } else if (!output && OutputFile::isStandardOutput(files[1])) {
    return usageError("standard output needs the format: --to=obj, ply, stl or glb");
  }
  if (!output) {
    return usageError("cannot tell the format of '" + files[1] +
                      "': name it .obj, .ply, .stl, .glb or .wld");
  }
  const std::optional<Format> input = formatOfName(files[0]);
  const bool toWorld = *output == Format::world;
  if (toWorld && (!input || *input == Format::world || *input == Format::glb)) {
    return usageError("a world file is made from a .obj, .ply or .stl file");
  }
  if (!toWorld && input && *input != Format::world) {
    return usageError("convert turns a world file into " + files[1] +
                      "'s format, or a .obj, .ply or .stl into a .wld");
  }
  if (upGiven && (*output == Format::glb || toWorld)) {
    return usageError(toWorld ? "--up is for .obj, .ply and .stl output"
                              : "--up is for .obj, .ply and .stl output: glTF is always Y up");
  }
  if (options.binary && *output != Format::ply) {
    return usageError("--binary is for .ply output");
  }
  if (options.normals && (*output == Format::stl || toWorld)) {
    return usageError("--normals is for .obj, .ply and .glb output");
  }

  if (closed.output && OutputFile::isStandardOutput(files[1])) {
    sayError(std::string("wld: Cannot write standard output: ") + closedOutputReason);
    return statusUnreadable;
  }
  const std::string name = shownName(files[0]);
  Progress progress("converting " + name);
  options.progress = [&](std::uint64_t pass, std::uint64_t passes, std::uint64_t line,
                         std::uint64_t lines) {
    const std::string shown =
        passes > 1 ? "pass " + std::to_string(pass) + " of " + std::to_string(passes) : "";
    progress.show(line, lines, shown, pass, true);
  };
  options.warn = [&](const std::string& warning) {
    progress.erase();
    sayError("wld: " + name + ": " + warning);
  };
  try {
    const bool once = !toWorld && readsInputOnce(*output, options);
    const auto source = InputFile::open(
        files[0], once ? InputFile::Rereading::notNeeded : InputFile::Rereading::needed);
    if (toWorld) {
      std::unique_ptr<MeshInput> mesh = *input == Format::obj   ? openObjInput(*source)
                                        : *input == Format::ply ? openPlyInput(*source)
                                                                : openStlInput(*source);
      writeWorldFileFrom(*mesh, OutputFile::create(files[1]));
      progress.erase();
      return statusSound;
    }
    const auto out = OutputFile::create(files[1]);
    switch (*output) {
      case Format::obj:
        writeObj(*source, *out, options);
        break;
      case Format::ply:
        writePly(*source, *out, options);
        break;
      case Format::stl:
        writeStl(*source, *out, options);
        break;
      case Format::glb:
        writeGlb(*source, *out, options);
        break;
      case Format::world:
        break;
    }
    out->commit();
    progress.erase();
    return statusSound;
  } catch (const WorldFileSyntaxError& error) {
    progress.erase();
    sayError(describeSyntaxError(name, error));
  } catch (const MeshSyntaxError& error) {
    progress.erase();
    sayError(describeMeshError(name, error));
  } catch (const ConvertError& error) {
    progress.erase();
    sayError("wld: " + name + ": " + error.what());
  } catch (const FileError& error) {
    progress.erase();
    sayError(std::string("wld: ") + error.what());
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
  if (const CommandWords words = readCommand(programOptions, before); words.endedWith) {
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
      // signal is raised again once the handlers found are back.
      const InterruptHandlers handlers;
      try {
        status = *command == "check" ? runCheck(rest, *closed) : runConvert(rest, *closed);
      } catch (const Interrupted& interrupted) {
        signalNumber = interrupted.signalNumber();
      } catch (const std::bad_alloc&) {
        std::fputs("wld: out of memory\n", stderr);
      }
    }
    if (signalNumber != 0) {
      endBySignal(signalNumber);
    }
    return status;
  }
  return usageError("unknown command '" + *command + "'");
}
