/*
 * Checks how wld's arguments are parsed into a Request, without running a command. Whole command
 * lines go through parsed(), which fixes the two things the parser is told about standard output:
 * whether it is closed and which names mean it. One table holds accepted lines with the fields
 * they give, the next refused ones with message and status. Two shorter tests cover a closed
 * output and the abbreviations of option names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/option_abbreviations.h"
#include "support/shown_arguments.h"
#include "system/option_reader.h"
#include "wld/command_line.h"

namespace orbiform::wld {
namespace {

using Action = Request::Action;
using formats::Format;
using formats::UpAxis;

// Goes by the spelling alone, so the outcome doesn't depend on where the test's own output leads.
bool standardOutputName(const std::string& name) {
  return name == "-" || name == "/dev/stdout";
}

// The braces fill the parser's second parameter by position: the flag first, then the address of
// the name check. The output counts as open unless a test says otherwise.
Request parsed(const std::vector<std::string>& arguments, bool outputClosed = false) {
  return parseCommandLine(arguments, {outputClosed, &standardOutputName});
}

// Every row is compared on all its fields, so a row that stops early also demands the defaults.
// The row "convert -V a.wld" expects an empty input: the version request decides, and a.wld is not
// taken up.
TEST(WldCommandLine, ReadsWhatItIsGiven) {
  // Rows fill the members by position and may leave off the tail. Several neighbours are bool, so
  // a new member put in the middle could shift values without a compile error; at the end it
  // leaves the rows as they are.
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string input = {};
    Format from = Format::world;
    // True only where neither --from nor an extension settles the format: "ball" and "-" are
    // guessed, while "ball.txt" with --from=wld has the same format and is not.
    bool guessed = false;
    bool json = false;
    std::string output = {};
    // Stays at world for check, which has no output. In the convert rows it comes from OUT's
    // extension, or from --to where OUT is "-", "/dev/stdout" or "x".
    Format to = Format::world;
    bool triangles = false;
    bool normals = false;
    bool binary = false;
    UpAxis up = UpAxis::z;
    // Set by --open, which its row shortens to --op. As the last member it makes that row spell
    // out all those before it.
    bool openAllowed = false;
  };
  const Case cases[] = {
      {{"help"}, Action::help},
      {{"--help"}, Action::help},
      {{"-h", "check"}, Action::help},
      {{"-V"}, Action::version},
      {{"--vers", "convert"}, Action::version},
      // The first of help, version or a fault decides, before the command too.
      {{"--help", "frob"}, Action::help},
      {{"check", "--help", "--bogus"}, Action::help},
      {{"convert", "-V", "a.wld"}, Action::version},
      {{"help", "--bogus"}, Action::help},
      // FILE's format: --from, else its extension in any case, else a world file's, guessed.
      {{"check", "ball.wld"}, Action::check, "ball.wld"},
      {{"check", "ball"}, Action::check, "ball", Format::world, true},
      {{"check", "-"}, Action::check, "-", Format::world, true},
      {{"check", "--json", "ball.OBJ"}, Action::check, "ball.OBJ", Format::obj, false, true},
      {{"check", "--js", "--fr", "stl", "x"}, Action::check, "x", Format::stl, false, true},
      {{"check", "--from=ply", "-"}, Action::check, "-", Format::ply},
      {{"check", "--from=glb", "ball.glb"}, Action::check, "ball.glb", Format::glb},
      {{"check", "--from=wld", "ball.txt"}, Action::check, "ball.txt"},
      {{"check", "--op", "--json", "ball.wld"},
       Action::check,
       "ball.wld",
       Format::world,
       false,
       true,
       {},
       Format::world,
       false,
       false,
       false,
       UpAxis::z,
       true},
      {{"check", "--", "-x"}, Action::check, "-x", Format::world, true},
      {{"convert", "a.wld", "b.obj"},
       Action::convert,
       "a.wld",
       Format::world,
       false,
       false,
       "b.obj",
       Format::obj},
      {{"convert", "--normals", "--binary", "--up=y", "a", "b.PLY"},
       Action::convert,
       "a",
       Format::world,
       true,
       false,
       "b.PLY",
       Format::ply,
       false,
       true,
       true,
       UpAxis::y},
      {{"convert", "--tr", "--up", "z", "a.wld", "b.stl"},
       Action::convert,
       "a.wld",
       Format::world,
       false,
       false,
       "b.stl",
       Format::stl,
       true},
      {{"convert", "--no", "--to=glb", "a.wld", "-"},
       Action::convert,
       "a.wld",
       Format::world,
       false,
       false,
       "-",
       Format::glb,
       false,
       true},
      {{"convert", "--to", "ply", "a.wld", "/dev/stdout"},
       Action::convert,
       "a.wld",
       Format::world,
       false,
       false,
       "/dev/stdout",
       Format::ply},
      // A mesh of another format into a world file; --up=y turns a Y-up one upright.
      {{"convert", "ball.obj", "out.WLD"},
       Action::convert,
       "ball.obj",
       Format::obj,
       false,
       false,
       "out.WLD",
       Format::world},
      {{"convert", "--up=y", "--triangles", "ball.ply", "out.wld"},
       Action::convert,
       "ball.ply",
       Format::ply,
       false,
       false,
       "out.wld",
       Format::world,
       true,
       false,
       false,
       UpAxis::y},
      {{"convert", "--from=stl", "-", "--to=wld", "x"},
       Action::convert,
       "-",
       Format::stl,
       false,
       false,
       "x",
       Format::world},
  };
  for (const Case& c : cases) {
    // Adds the row's arguments to a failure's message, since the rows have no names.
    SCOPED_TRACE(testing::shownArguments(c.arguments));
    const Request request = parsed(c.arguments);
    // If a row is refused by mistake, the message shows the parser's reason.
    EXPECT_EQ(request.action, c.action) << request.error;
    EXPECT_EQ(request.input, c.input);
    EXPECT_EQ(request.inputFormat.format, c.from);
    EXPECT_EQ(request.inputFormat.guessed, c.guessed);
    EXPECT_EQ(request.json, c.json);
    EXPECT_EQ(request.output, c.output);
    EXPECT_EQ(request.to, c.to);
    EXPECT_EQ(request.options.triangles, c.triangles);
    EXPECT_EQ(request.options.normals, c.normals);
    EXPECT_EQ(request.options.binary, c.binary);
    EXPECT_EQ(request.options.up, c.up);
    EXPECT_EQ(request.openAllowed, c.openAllowed);
  }
}

// A refusal is no exception here: it comes back as a Request with the action refused, a message
// and a status. Messages are compared whole, so a change of wording in the parser needs the same
// change in the table. A near miss gets a suggestion, as "chek" and "Check" do with "check", while
// "frob" gets none.
TEST(WldCommandLine, SaysWhatItRefusesAndWithWhichStatus) {
  constexpr bool closed = true;
  const struct {
    std::vector<std::string> arguments;
    std::string error;
    // Rows that break the usage keep this default. Those where a closed output is the trouble give
    // statusFailed, and the last row writes usageStatus out only because the flag comes after it.
    int status = usageStatus;
    bool outputClosed = false;
  } cases[] = {
      {{}, "a command is needed: check or convert"},
      {{"--bogus", "check", "a"}, "unrecognized option '--bogus'"},
      {{"--hel=1"}, "option '--help' doesn't allow an argument"},
      {{"frob"}, "unknown command 'frob'"},
      {{"chek", "a"}, "unknown command 'chek'; did you mean 'check'?"},
      {{"convet", "a", "b"}, "unknown command 'convet'; did you mean 'convert'?"},
      {{"Check", "a"}, "unknown command 'Check'; did you mean 'check'?"},
      {{"hepl"}, "unknown command 'hepl'; did you mean 'help'?"},
      {{"check"}, "check needs a FILE"},
      {{"check", "a", "b"}, "check takes one FILE"},
      {{"check", "-x", "a"}, "invalid option -- 'x'"},
      {{"check", "--normals", "a"}, "unrecognized option '--normals'"},
      {{"convert", "--open", "a.wld", "b.obj"}, "unrecognized option '--open'"},
      {{"check", "--from"}, "option '--from' requires an argument"},
      {{"check", "--from=fbx", "a"}, "--from takes obj, ply, stl, glb, gltf or wld, not 'fbx'"},
      {{"check", "--from=ply", "a.obj"}, "--from names another format than 'a.obj'"},
      // Read in order: the fault comes before the help.
      {{"check", "--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"convert", "a.wld"}, "convert needs FILE and OUT"},
      {{"convert", "a", "b", "c"}, "convert needs FILE and OUT"},
      {{"convert", "--json", "a", "b"}, "unrecognized option '--json'"},
      {{"convert", "--t=obj", "a", "b"},
       "option '--t' is ambiguous; possibilities: '--triangles' '--to'"},
      // An option's value is judged before the operands are counted.
      {{"convert", "--up=x", "a"}, "--up takes y or z, not 'x'"},
      {{"convert", "--to=fbx", "a", "b"}, "--to takes obj, ply, stl, glb, gltf or wld, not 'fbx'"},
      {{"convert", "--to=obj", "a.wld", "b.ply"}, "--to names another format than 'b.ply'"},
      {{"convert", "a.wld", "-"},
       "standard output needs the format: --to=obj, ply, stl, glb or gltf"},
      {{"convert", "a.wld", "/dev/stdout"},
       "standard output needs the format: --to=obj, ply, stl, glb or gltf"},
      {{"convert", "a.wld", "b.txt"},
       "cannot tell the format of 'b.txt': name it .obj, .ply, .stl, .glb, .gltf or .wld"},
      // A world file into a world file takes --triangles alone.
      {{"convert", "--up=y", "a.wld", "b.wld"}, "--up is for .obj, .ply and .stl output"},
      {{"convert", "--from=obj", "a.wld", "b.obj"}, "--from names another format than 'a.wld'"},
      // Each option only where the output's format takes it.
      {{"convert", "--up=y", "a.wld", "b.glb"},
       "--up is for .obj, .ply and .stl output: glTF is always Y up"},
      {{"convert", "--up=y", "a.glb", "b.wld"}, "--up is for .obj, .ply and .stl output"},
      {{"convert", "--binary", "a.wld", "b.obj"}, "--binary is for .ply output"},
      {{"convert", "--binary", "a.obj", "b.wld"}, "--binary is for .ply output"},
      {{"convert", "--normals", "a.wld", "b.stl"},
       "--normals is for .obj, .ply, .glb and .gltf output"},
      // A standard output closed at the start takes nothing: a failure, not a usage error.
      {{"check", "a.wld"},
       "Cannot write the report to standard output: standard output is closed",
       statusFailed,
       closed},
      {{"convert", "--to=obj", "a.wld", "-"},
       "Cannot write standard output: standard output is closed",
       statusFailed,
       closed},
      // The command line is judged first.
      {{"check"}, "check needs a FILE", usageStatus, closed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::shownArguments(c.arguments));
    const Request request = parsed(c.arguments, c.outputClosed);
    EXPECT_EQ(request.action, Action::refused);
    EXPECT_EQ(request.error, c.error);
    EXPECT_EQ(request.status, c.status);
  }
}

// A closed standard output refuses only what would go there.
TEST(WldCommandLine, AClosedStandardOutputRefusesOnlyWhatGoesThere) {
  // A convert into a named file doesn't need standard output. Help and version come through the
  // parser as well, even after a check that has no FILE.
  const std::vector<std::string> cases[] = {
      {"convert", "a.wld", "b.obj"},
      {"--help"},
      {"check", "--version"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(testing::shownArguments(arguments));
    // Only the refusal is ruled out here; the table of accepted lines compares the fields.
    EXPECT_NE(parsed(arguments, true).action, Action::refused);
  }
}

// Every abbreviation that resolves today keeps resolving to its option, whatever options come.
TEST(WldCommandLine, AbbreviationsKeepTheirOptions) {
  // Each entry pairs an option's full name with a beginning that must be enough for it. Convert
  // has "tr" and "to" because --t fits both --triangles and --to and is refused as ambiguous. A
  // new option that shares a listed beginning would take it away in the same manner.
  const struct {
    // The row with none covers a line that has no command yet, where help and version are the
    // options to find.
    Command command;
    std::vector<testing::Abbreviation> abbreviations;
  } cases[] = {
      {Command::none, {{"help", "h"}, {"version", "v"}}},
      {Command::check,
       {{"json", "j"}, {"open", "o"}, {"from", "f"}, {"help", "h"}, {"version", "v"}}},
      {Command::convert,
       {{"normals", "n"},
        {"binary", "b"},
        {"triangles", "tr"},
        {"up", "u"},
        {"to", "to"},
        {"from", "f"},
        {"help", "h"},
        {"version", "v"}}},
  };
  for (const auto& [command, abbreviations] : cases) {
    SCOPED_TRACE(static_cast<int>(command));
    testing::expectAbbreviationsResolve(optionsOf(command), abbreviations);
  }
}

}  // namespace
}  // namespace orbiform::wld
