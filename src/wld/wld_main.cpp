// wld: checks a world file and converts it to and from the formats other tools open.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/progress_line.h"
#include "system/build_commit.h"
#include "system/file_error.h"
#include "system/input_file.h"
#include "system/output_file.h"
#include "wld/check/check.h"
#include "wld/check/check_report.h"
#include "wld/formats/convert.h"
#include "wld/formats/mesh_reader.h"
#include "wld/formats/world_writer.h"
#include "worldfile/world_file_reader.h"

namespace {

using namespace orbiform;
using namespace orbiform::wld;

constexpr int statusSound = 0;
constexpr int statusFaults = 1;
constexpr int statusUnreadable = 2;
constexpr int statusUsage = 64;

constexpr std::string_view helpText =
    "Usage: wld check [--json] FILE\n"
    "       wld convert [--normals] [--binary] FILE OUT\n"
    "       wld --help | --version\n"
    "\n"
    "check    reads a world file and reports its counts, bounds, centre and radius, and\n"
    "         every fault of the mesh: corners that name no vertex, repeated corners,\n"
    "         polygons without area, edges not used by exactly two polygons, winding\n"
    "         that disagrees between neighbours, a closed mesh that faces inwards.\n"
    "         --json  the report as one JSON object\n"
    "         Exit status: 0 sound, 1 faults found, 2 unreadable or malformed file.\n"
    "\n"
    "convert  writes the world file FILE as OUT, the format chosen by OUT's extension:\n"
    "         .obj, .ply (ASCII; --binary for binary little-endian), .stl (binary),\n"
    "         .glb (binary glTF 2.0). A mesh.obj, .ply or .stl converts to OUT.WLD.\n"
    "         --normals  per-vertex normals in OBJ, PLY and glTF\n"
    "         Exit status: 0 written, 2 input unreadable or malformed or output not\n"
    "         writable.\n"
    "\n"
    "FILE may be - for standard input. Command lines not understood exit with 64.\n";

int usageError(const std::string& message) {
  std::fprintf(stderr, "wld: %s\nTry 'wld --help'.\n", message.c_str());
  return statusUsage;
}

std::string shownName(const std::string& name) {
  return name == "-" ? "standard input" : name;
}

// Shows "wld: WHAT NAME: 45%" on a terminal's standard error.
class Progress {
 public:
  Progress(std::string what) : m_line(ProgressLine::onStandardError()), m_what(std::move(what)) {}
  void show(std::uint64_t line, std::uint64_t lines, std::string_view pass = {}) {
    if (!m_line || !m_line->due()) {
      return;
    }
    std::string text = "wld: " + m_what;
    text += pass;
    if (lines > 0) {
      text += ": " + std::to_string(std::min<std::uint64_t>(line * 100 / lines, 100)) + "%";
    }
    text += " (line " + std::to_string(line) + ")";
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
};

int runCheck(const std::vector<std::string>& arguments) {
  bool json = false;
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    if (argument == "--json") {
      json = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return usageError("unknown option '" + argument + "' for check");
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 1) {
    return usageError(files.empty() ? "check needs a FILE" : "check takes one FILE");
  }
  const std::string name = shownName(files[0]);
  Progress progress("checking " + name);
  try {
    const auto input = InputFile::open(files[0], InputFile::Rereading::needed);
    CheckOptions options;
    options.progress = [&](std::uint64_t pass, std::uint64_t line, std::uint64_t lines) {
      progress.show(line, lines, ", pass " + std::to_string(pass));
    };
    const CheckReport report = checkWorldFile(*input, options);
    progress.erase();
    const std::string text = json ? formatCheckJson(name, report) : formatCheckTable(name, report);
    std::fputs(text.c_str(), stdout);
    return report.sound() ? statusSound : statusFaults;
  } catch (const WorldFileSyntaxError& error) {
    progress.erase();
    std::fprintf(stderr, "%s\n", describeSyntaxError(name, error).c_str());
    if (json) {
      std::fputs(
          formatErrorJson(name, "malformed", error.what(), error.line(), error.column()).c_str(),
          stdout);
    }
  } catch (const FileError& error) {
    progress.erase();
    std::fprintf(stderr, "wld: %s\n", error.what());
    if (json) {
      std::fputs(formatErrorJson(name, "unreadable", error.what(), 0, 0).c_str(), stdout);
    }
  }
  return statusUnreadable;
}

// Why a conversion cannot take standard input that is read only once.
std::string twoReadsReason(Format format) {
  switch (format) {
    case Format::obj:
      return "OBJ with normals needs every face before the first normal";
    case Format::ply:
      return "PLY's header counts the faces, which come after the vertices";
    case Format::stl:
      return "STL's header counts the triangles, which come last";
    case Format::glb:
      return "glTF's header gives the sizes of the data that follows";
    case Format::world:
      return "a world file's count lines come before what they count";
  }
  return {};
}

int runConvert(const std::vector<std::string>& arguments) {
  ConvertOptions options;
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    if (argument == "--normals") {
      options.normals = true;
    } else if (argument == "--binary") {
      options.binary = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return usageError("unknown option '" + argument + "' for convert");
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 2) {
    return usageError("convert needs FILE and OUT");
  }
  const std::optional<Format> output = formatOfName(files[1]);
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
  if (options.binary && *output != Format::ply) {
    return usageError("--binary is for .ply output");
  }
  if (options.normals && (*output == Format::stl || toWorld)) {
    return usageError("--normals is for .obj, .ply and .glb output");
  }

  const std::string name = shownName(files[0]);
  Progress progress("converting " + name);
  options.progress = [&](std::uint64_t line, std::uint64_t lines) { progress.show(line, lines); };
  options.warn = [&](const std::string& warning) {
    progress.erase();
    std::fprintf(stderr, "wld: %s: %s\n", name.c_str(), warning.c_str());
  };
  try {
    const bool once = !toWorld && readsInputOnce(*output, options);
    const auto source = InputFile::open(
        files[0], once ? InputFile::Rereading::notNeeded : InputFile::Rereading::notNeeded);
    if (!once && !source->canRewind()) {
      std::fprintf(stderr, "wld: standard input can be read only once, and %s: give a file\n",
                   twoReadsReason(toWorld ? Format::world : *output).c_str());
      return statusUnreadable;
    }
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
    std::fprintf(stderr, "%s\n", describeSyntaxError(name, error).c_str());
  } catch (const MeshSyntaxError& error) {
    progress.erase();
    std::fprintf(stderr, "%s\n", describeMeshError(name, error).c_str());
  } catch (const ConvertError& error) {
    progress.erase();
    std::fprintf(stderr, "wld: %s: %s\n", name.c_str(), error.what());
  } catch (const FileError& error) {
    progress.erase();
    std::fprintf(stderr, "wld: %s\n", error.what());
  }
  return statusUnreadable;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) {
    return usageError("a command is needed: check or convert");
  }
  const std::string& command = arguments[0];
  if (command == "--version") {
    std::printf("wld 1.0\nBuilt from commit %s.\n", orbiform::buildCommit());
    return 0;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(helpText.data(), stdout);
    return statusSound;
  }
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  try {
    if (command == "check") {
      return runCheck(rest);
    }
    if (command == "convert") {
      return runConvert(rest);
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "wld: out of memory\n");
    return statusUnreadable;
  }
  if (command.size() > 1 && command[0] == '-') {
    return usageError("unknown option '" + command + "'");
  }
  return usageError("unknown command '" + command + "'");
}
