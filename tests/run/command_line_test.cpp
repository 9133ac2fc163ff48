/*
 * Checks how a list of words becomes a CommandLine, or a usage error with its exact text. The
 * larger tests are tables: a row holds the arguments and the expected result, and a loop parses
 * the row, compares, and puts the arguments into the trace so that a failure tells its row.
 * Accepted rows are compared by the fields they set, refused rows by action and message. Two
 * further tests hold the option names to their abbreviations and the help text to the format
 * table, so that a change in either table shows up here.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "formats/format_table.h"
#include "run/help_text.h"
#include "support/option_abbreviations.h"
#include "support/shown_arguments.h"

namespace orbiform {
namespace {

using Action = CommandLine::Action;

// One accepted command line and what it must give. Rows fill the members by position and stop at
// the last one they change, so the order here is part of every row: to reach fromDesktop, the
// --desktop row spells out frontEnd, answers and outputPath as well. A new member belongs at the
// end, or the values of existing rows move to other members.
struct Case {
  // The words as the parser takes them, without a program name: the row with no words at all is a
  // plain run.
  std::vector<std::string> arguments;
  Action action;
  FrontEndChoice frontEnd = FrontEndChoice::automatic;
  // In the order precision, longitude, latitude, outputType. An empty {} inside it is an answer
  // not given, while "" is one given as empty; --precision= must yield the second, not the first.
  GivenAnswers answers = {};
  // Empty both when --output is missing and when it is given as --output= with nothing after it.
  std::string outputPath = {};
  bool fromDesktop = false;
  bool triangles = false;
};

// Each field is compared for each row, also those that the row leaves at their defaults, so an
// option that sets its own field rightly but disturbs another one fails too.
TEST(CommandLine, ReadsWhatItIsGiven) {
  // Some rows pin the order of reading. In --text -hV the letters after one dash are taken one by
  // one, so h decides before V is seen, and the --text read earlier is still kept. For --window
  // --text the later front end wins. A lone -- ends the options and, with nothing after it, is a
  // plain run.
  const Case cases[] = {
      {{}, Action::run},
      {{"--help"}, Action::help},
      {{"-h"}, Action::help},
      {{"-V"}, Action::version},
      {{"--text", "-hV"}, Action::help, FrontEndChoice::text},
      {{"--he"}, Action::help},
      {{"--version"}, Action::version},
      {{"--v"}, Action::version},
      // The first of help, version or a fault decides.
      {{"--version", "--help"}, Action::version},
      {{"--help", "--bogus"}, Action::help},
      {{"--text"}, Action::run, FrontEndChoice::text},
      {{"--terminal"}, Action::run, FrontEndChoice::terminal},
      {{"--window"}, Action::run, FrontEndChoice::window},
      {{"--wi"}, Action::run, FrontEndChoice::window},
      {{"--window", "--text"}, Action::run, FrontEndChoice::text},
      {{"--desktop"}, Action::run, FrontEndChoice::automatic, {}, {}, true},
      {{"--precision=127", "--longitude=30", "--latitude=15", "--type=1"},
       Action::run,
       FrontEndChoice::automatic,
       {"127", "30", "15", "1"}},
      {{"--precision", "2.5", "--longitude", "-3"},
       Action::run,
       FrontEndChoice::automatic,
       {"2.5", "-3", std::nullopt, std::nullopt}},
      // The radius by its own name, the same option as --precision: the last given wins, and
      // its every prefix is its own (no other name begins with "r").
      {{"--radius=20"}, Action::run, FrontEndChoice::automatic, {"20", {}, {}, {}}},
      {{"--r", "2", "--precision=3"}, Action::run, FrontEndChoice::automatic, {"3", {}, {}, {}}},
      {{"--precision=3", "--rad=4"}, Action::run, FrontEndChoice::automatic, {"4", {}, {}, {}}},
      {{"--pr=1", "--lo=4", "--la=2", "--ty=3"},
       Action::run,
       FrontEndChoice::automatic,
       {"1", "4", "2", "3"}},
      // An empty value is an empty answer; a text that is no number is kept for the entry.
      {{"--precision=", "--type", ""},
       Action::run,
       FrontEndChoice::automatic,
       {"", std::nullopt, std::nullopt, ""}},
      {{"--type=abc"}, Action::run, FrontEndChoice::automatic, {{}, {}, {}, "abc"}},
      {{"--type=1", "--type=4"}, Action::run, FrontEndChoice::automatic, {{}, {}, {}, "4"}},
      // A value that looks like an option is still the value.
      {{"--precision", "--help"}, Action::run, FrontEndChoice::automatic, {"--help", {}, {}, {}}},
      {{"--output=mesh/sphere.wld"}, Action::run, FrontEndChoice::automatic, {}, "mesh/sphere.wld"},
      {{"--out", "a.wld", "--output=b.wld"}, Action::run, FrontEndChoice::automatic, {}, "b.wld"},
      {{"--output="}, Action::run},
      {{"--tr"}, Action::run, FrontEndChoice::automatic, {}, {}, false, true},
      {{"--"}, Action::run},
  };
  for (const Case& expected : cases) {
    // The checks below are the same lines for every row, so without the arguments in the trace a
    // failure would not say which row it came from.
    SCOPED_TRACE(testing::shownArguments(expected.arguments));
    const CommandLine line = parseCommandLine(expected.arguments);
    // The parser's message is printed along with a mismatch: for a row wrongly refused, it gives
    // the reason.
    EXPECT_EQ(line.action, expected.action) << line.error;
    EXPECT_EQ(line.frontEnd, expected.frontEnd);
    // The answers are compared as text and as given or not given; nothing is turned into a number
    // here, which is why 2.5 and abc can be expected word for word.
    EXPECT_EQ(line.answers.precision, expected.answers.precision);
    EXPECT_EQ(line.answers.longitude, expected.answers.longitude);
    EXPECT_EQ(line.answers.latitude, expected.answers.latitude);
    EXPECT_EQ(line.answers.outputType, expected.answers.outputType);
    EXPECT_EQ(line.outputPath, expected.outputPath);
    EXPECT_EQ(line.fromDesktop, expected.fromDesktop);
    EXPECT_EQ(line.triangles, expected.triangles);
  }
}

// Every row must be refused, and with this very text: a reworded message has to be changed here
// too. Where a row holds two things worth reporting, as -xV does, the expected message is that of
// the first.
TEST(CommandLine, SaysWhatItCannotRead) {
  // Arguments and the whole message. The hints follow the edit limit: --tpye is one swap from
  // --type and gets a hint, --tpyx needs a swap and a changed letter, 2 edits where a name of 4
  // letters allows 1, and gets none. Options that depend on the output are judged with an --output
  // that comes later: --up=y before --output=b.glb gets the glTF message. Numbers must stay in
  // range once read: 1e999 is too large to be finite, and 1e-999 becomes 0, which a scale factor
  // may not be.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus'"},
      // One name near enough, and nearer than any other: 2 edits, 1 for a name under 5 letters;
      // two neighbours swapped are one edit.
      {{"--raduis=20"}, "unrecognized option '--raduis'; did you mean '--radius'?"},
      {{"--Radius"}, "unrecognized option '--Radius'; did you mean '--radius'?"},
      {{"--precison", "1"}, "unrecognized option '--precison'; did you mean '--precision'?"},
      {{"--lattitude=3"}, "unrecognized option '--lattitude'; did you mean '--latitude'?"},
      {{"--longtiude=3"}, "unrecognized option '--longtiude'; did you mean '--longitude'?"},
      {{"--ouptut=a"}, "unrecognized option '--ouptut'; did you mean '--output'?"},
      {{"--tpye=2"}, "unrecognized option '--tpye'; did you mean '--type'?"},
      {{"--nromals"}, "unrecognized option '--nromals'; did you mean '--normals'?"},
      {{"--tpyx=2"}, "unrecognized option '--tpyx'"},
      {{"--radxxxs"}, "unrecognized option '--radxxxs'"},
      {{"--tv"}, "unrecognized option '--tv'"},  // as near to --to as to --uv
      {{"--t"},
       "option '--t' is ambiguous; possibilities: '--text' '--terminal' '--type' '--triangles' "
       "'--to'"},
      {{"--l=3"}, "option '--l' is ambiguous; possibilities: '--longitude' '--latitude'"},
      {{"--precision"}, "option '--precision' requires an argument"},
      {{"--pre"}, "option '--precision' requires an argument"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--win=1"}, "option '--window' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-xV"}, "invalid option -- 'x'"},
      {{"--text", "-xy"}, "invalid option -- 'x'"},
      {{"sphere"}, "unexpected argument 'sphere'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "--help"}, "unexpected argument '--help'"},
      // The output's format and the options its writer takes, judged as wld judges them.
      {{"--to=fbx"}, "--to takes wld, obj, ply, stl, glb or gltf, not 'fbx'"},
      {{"--to=obj"}, "--to names another format than 'DAZAZOVO.WLD'"},
      {{"--to=glb", "--output=ball.obj"}, "--to names another format than 'ball.obj'"},
      {{"--up=y"}, "--up is for .obj, .ply and .stl output"},
      {{"--up=y", "--output=-"}, "--up is for .obj, .ply and .stl output"},
      {{"--up=y", "--output=b.glb"}, "--up is for .obj, .ply and .stl output: glTF is always Y up"},
      {{"--up=x", "--output=b.obj"}, "--up takes y or z, not 'x'"},
      {{"--normals", "--output=b.stl"}, "--normals is for .obj, .ply, .glb and .gltf output"},
      {{"--normals", "--output=b.wld"}, "--normals is for .obj, .ply, .glb and .gltf output"},
      {{"--binary", "--output=b.obj"}, "--binary is for .ply output"},
      {{"--uv", "--output=b.stl"}, "--uv is for .obj, .ply, .glb and .gltf output"},
      {{"--uv"}, "--uv is for .obj, .ply, .glb and .gltf output"},
      // An image: where its format takes one, with texture points it can have, under a name
      // its file's lines can hold, and for OBJ with a folder for its .mtl.
      {{"--image=m.png", "--output=b.stl"}, "--image is for .obj, .ply, .glb and .gltf output"},
      {{"--image=m.png"}, "--image is for .obj, .ply, .glb and .gltf output"},
      {{"--image=m.png", "--closed", "--output=b.glb"},
       "--image does not go with --closed: the closing faces have no texture rule"},
      {{"--image=", "--output=b.glb"}, "--image needs the name of a PNG or JPEG file"},
      {{"--image=a\nb.png", "--output=b.ply"},
       "--image names a file whose name holds a control character"},
      {{"--image=m.png", "--to=obj", "--output=-"},
       "--image with OBJ writes a .mtl file beside the OBJ, which standard output has not"},
      // A mesh format not written here, or one of ours compressed, is not taken for a world
      // file's name without --to=wld.
      {{"--output=dir.x/Ball.3MF"},
       "'dir.x/Ball.3MF': .3mf is a mesh format not written here; name the file .obj, .ply, "
       ".stl, .glb, .gltf or .wld, or give --to=wld for a world file under this name"},
      {{"--output=b.fbx"},
       "'b.fbx': .fbx is a mesh format not written here; name the file .obj, .ply, .stl, .glb, "
       ".gltf or .wld, or give --to=wld for a world file under this name"},
      {{"--output=ball.obj.gz"},
       "'ball.obj.gz': a compressed OBJ file (.gz) is not written here; name the file .obj, "
       ".ply, .stl, .glb, .gltf or .wld, or give --to=wld for a world file under this name"},
      {{"--output=ball.gltf.zst"},
       "'ball.gltf.zst': a compressed glTF file (.zst) is not written here; name the file .obj, "
       ".ply, .stl, .glb, .gltf or .wld, or give --to=wld for a world file under this name"},
      // The shape: each value refused with its reason; --uv where its map cannot follow.
      {{"--zone=north,south"},
       "--zone takes SOUTH,NORTH in degrees, or north or south, not "
       "'north,south'"},
      {{"--zone=10"}, "--zone takes SOUTH,NORTH in degrees, or north or south, not '10'"},
      {{"--zone=1,2,3"}, "--zone takes SOUTH,NORTH in degrees, or north or south, not '1,2,3'"},
      {{"--zone=0,1e999"}, "--zone takes SOUTH,NORTH in degrees, or north or south, not '0,1e999'"},
      {{"--zone=,5"}, "--zone takes SOUTH,NORTH in degrees, or north or south, not ',5'"},
      {{"--zone=-91,0"}, "--zone's latitudes lie from -90 to 90, not '-91,0'"},
      {{"--zone=0,90.5"}, "--zone's latitudes lie from -90 to 90, not '0,90.5'"},
      {{"--zone=20,10"}, "--zone's south end must lie below its north end, not '20,10'"},
      {{"--zone=5,5"}, "--zone's south end must lie below its north end, not '5,5'"},
      {{"--sector=0"}, "--sector takes WEST,EAST in degrees, not '0'"},
      {{"--sector=0,x"}, "--sector takes WEST,EAST in degrees, not '0,x'"},
      {{"--sector=-181,0"}, "--sector's longitudes lie from -180 to 180, not '-181,0'"},
      {{"--sector=0,180.1"}, "--sector's longitudes lie from -180 to 180, not '0,180.1'"},
      {{"--sector=30,30"}, "--sector's two ends must be two meridians, not '30,30'"},
      {{"--sector=180,-180"}, "--sector's two ends must be two meridians, not '180,-180'"},
      {{"--scale=1,1"},
       "--scale takes three factors X,Y,Z, each finite and greater than 0, not "
       "'1,1'"},
      {{"--scale=1,0,1"},
       "--scale takes three factors X,Y,Z, each finite and greater than 0, "
       "not '1,0,1'"},
      {{"--scale=1,-2,1"},
       "--scale takes three factors X,Y,Z, each finite and greater than 0, "
       "not '1,-2,1'"},
      {{"--scale=1,1,1e-999"},
       "--scale takes three factors X,Y,Z, each finite and greater than "
       "0, not '1,1,1e-999'"},
      {{"--scale=inf,1,1"},
       "--scale takes three factors X,Y,Z, each finite and greater than 0, "
       "not 'inf,1,1'"},
      {{"--centre=1,2"}, "--centre takes three finite numbers X,Y,Z, not '1,2'"},
      {{"--center=1,2,nan"}, "--centre takes three finite numbers X,Y,Z, not '1,2,nan'"},
      {{"--centre=1,2,1e400"}, "--centre takes three finite numbers X,Y,Z, not '1,2,1e400'"},
      {{"--uv", "--closed", "--output=b.obj"},
       "--uv does not go with --closed: the closing faces have no texture rule"},
      {{"--sector=150,-150", "--uv", "--output=b.glb"},
       "--uv does not go with a sector across the +-180 meridian: the map's u would leave 0 to "
       "1"},
      {{"--s=1"}, "option '--s' is ambiguous; possibilities: '--sector' '--scale'"},
      // Read in order: the fault comes before the help.
      {{"extra", "--help"}, "unexpected argument 'extra'"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(testing::shownArguments(arguments));
    const CommandLine line = parseCommandLine(arguments);
    // Checked beside the text, so that a message set on a line that would still run does not pass.
    EXPECT_EQ(line.action, Action::usageError);
    // The message is bare, with no program name before it and no line break after it.
    EXPECT_EQ(line.error, error);
  }
}

// The format comes from --to or else the name's extension, in any case; "-", no extension or
// another one keep the world file.
TEST(CommandLine, TheOutputsFormatAndItsOptions) {
  using formats::Format;
  // Rows are filled by position here as well: the .ply row writes out the default up axis and
  // normals only to reach binary. Two rows show where the extension is looked for: b.3mf/ball has
  // none, since the dot is in the folder's name, and ball.ply.bz2 is taken for a world file only
  // because --to=wld says so.
  const struct {
    std::vector<std::string> arguments;
    // No value stands for the world file, whether it was chosen by --to=wld, by the name or by
    // default.
    std::optional<Format> format;
    formats::UpAxis up = formats::UpAxis::z;
    bool normals = false;
    bool binary = false;
  } cases[] = {
      {{}, std::nullopt},
      {{"--output=ball.WLD"}, std::nullopt},
      {{"--output=ball"}, std::nullopt},
      {{"--output=ball.txt"}, std::nullopt},
      {{"--output=-"}, std::nullopt},
      {{"--output=-", "--to=wld"}, std::nullopt},
      {{"--output=ball.wld.gz"}, std::nullopt},
      {{"--output=ball.tar.xz"}, std::nullopt},
      {{"--output=ball.usdz", "--to=wld"}, std::nullopt},
      {{"--output=ball.ply.bz2", "--to=wld"}, std::nullopt},
      {{"--output=b.3mf/ball"}, std::nullopt},
      {{"--output=Ball.OBJ"}, Format::obj},
      {{"--output=ball.gltf", "--uv"}, Format::gltf},
      {{"--output=b.glb", "--to=glb", "--normals"}, Format::glb, formats::UpAxis::z, true},
      {{"--output=-", "--to=stl", "--up=y"}, Format::stl, formats::UpAxis::y},
      {{"--output=b.ply", "--binary", "--up", "z"}, Format::ply, formats::UpAxis::z, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::shownArguments(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    // Stops the test at a refused row, since the format and options of a refused line would say
    // nothing.
    ASSERT_EQ(line.action, Action::run) << line.error;
    // Compares optionals, so a row expecting the world file fails if any mesh format is set.
    EXPECT_EQ(line.meshFormat, c.format);
    EXPECT_EQ(line.meshOptions.up, c.up);
    EXPECT_EQ(line.meshOptions.normals, c.normals);
    EXPECT_EQ(line.meshOptions.binary, c.binary);
  }
  // --image implies --uv, and names the image to read.
  for (const std::string output : {"--output=g.glb", "--output=g.obj", "--output=g.ply"}) {
    // One output for each kind of image support tried here. The OBJ case passes because g.obj is a
    // named file, with a folder for its .mtl; the same options with standard output are refused in
    // the test above.
    SCOPED_TRACE(output);
    // The image comes before the output on purpose: whether the format can take an image is not
    // known until the next word.
    const std::vector<std::string> arguments = {"--image=maps/m.jpg", output};
    const CommandLine line = parseCommandLine(arguments);
    ASSERT_EQ(line.action, Action::run) << line.error;
    // No --uv was given, so only --image can have set this.
    EXPECT_TRUE(line.meshOptions.uv);
    // The path is kept as typed, with its folder.
    EXPECT_EQ(line.imagePath, "maps/m.jpg");
  }
}

// The shape's options, each read into the settings; the last of a repeated one counts, and
// the halves' names are the zones they stand for.
TEST(CommandLine, TheShapesOptions) {
  // Builds an expected shape from the default settings and one change, so a row names only what
  // its options alter and the comparison still covers all the rest.
  const auto with = [](auto change) {
    ShapeSettings shape;
    change(shape);
    return shape;
  };
  // Two rows write the full ranges out, -90,90 and -180,180, and must equal the untouched
  // defaults. A sector may have its west above its east: 150,-150 is kept as it is and crosses the
  // 180 meridian. With an end on that meridian the sign is chosen instead: 180,-90 becomes -180 to
  // -90, and 90,-180 becomes 90 to 180, so that west stays below east.
  const struct {
    std::vector<std::string> arguments;
    ShapeSettings shape;
  } cases[] = {
      {{}, {}},
      {{"--zone=north"}, with([](ShapeSettings& s) { s.south = 0, s.north = 90; })},
      {{"--zone=south"}, with([](ShapeSettings& s) { s.south = -90, s.north = 0; })},
      {{"--zone", " -30 , 45.5 "}, with([](ShapeSettings& s) { s.south = -30, s.north = 45.5; })},
      {{"--zone=south", "--z=-10,10"}, with([](ShapeSettings& s) { s.south = -10, s.north = 10; })},
      {{"--zone=-90,90"}, {}},
      {{"--sector=-180,180"}, {}},
      {{"--sector=150,-150"}, with([](ShapeSettings& s) { s.west = 150, s.east = -150; })},
      {{"--sec=-0,90"}, with([](ShapeSettings& s) { s.west = 0, s.east = 90; })},
      // +-180 is one meridian, taken on the side where the sector does not cross it.
      {{"--sector=180,-90"}, with([](ShapeSettings& s) { s.west = -180, s.east = -90; })},
      {{"--sector=90,-180"}, with([](ShapeSettings& s) { s.west = 90, s.east = 180; })},
      {{"--sc=2,0.5,1e30"}, with([](ShapeSettings& s) {
         // The factors keep the order X, Y, Z, and a very large one is accepted, as long as it is
         // finite and above 0.
         s.scale = {2, 0.5, 1e30};
       })},
      {{"--centre=-3e38,0,1.5"}, with([](ShapeSettings& s) {
         // Unlike a scale factor, a coordinate of the centre may be negative or 0.
         s.centre = {-3e38, 0, 1.5};
       })},
      {{"--center=1,2,3"}, with([](ShapeSettings& s) {
         // The other spelling fills the same setting.
         s.centre = {1, 2, 3};
       })},
      {{"--cen=-0,-0,-0"}, {}},
      {{"--cl"}, with([](ShapeSettings& s) { s.closed = true; })},
      {{"--closed", "--uv", "--output=b.obj", "--closed"},
       with([](ShapeSettings& s) { s.closed = true; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::shownArguments(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    // Picks out the last row, the only one with four words: it pairs --closed with --uv, which is
    // refused, so its shape is not compared. Rows meant to be accepted need another number of
    // words.
    if (c.arguments.size() == 4) {
      EXPECT_EQ(line.action, Action::usageError);
      continue;
    }
    ASSERT_EQ(line.action, Action::run) << line.error;
    // Floating-point == takes -0 for 0, so this comparison cannot see the sign of a zero; the two
    // checks after it can.
    EXPECT_EQ(line.shape, c.shape);
    // A zero is read without its sign, the same place whichever way it is written.
    EXPECT_FALSE(line.shape.centre[0] == 0.0 && std::signbit(line.shape.centre[0]));
    // Reached by --sec=-0,90, whose west end must come out as plain 0.
    EXPECT_FALSE(line.shape.west == 0.0 && std::signbit(line.shape.west));
  }
}

// The first call matters only for what it could leave behind: its result is dropped, and its last
// word joins two letters behind one dash, so that reading can stop between them.
TEST(CommandLine, EachParseStartsAfresh) {
  // A parse must not inherit the place where the last one stopped.
  parseCommandLine(std::vector<std::string>{"--text", "-ab"});
  const CommandLine line = parseCommandLine(std::vector<std::string>{"--window"});
  EXPECT_EQ(line.action, Action::run) << line.error;
  // A front end carried over from the first call would be text, so this also shows that earlier
  // results do not leak into the new one.
  EXPECT_EQ(line.frontEnd, FrontEndChoice::window);
}

// Every abbreviation that resolves today keeps resolving to its option, whatever options come.
TEST(CommandLine, AbbreviationsKeepTheirOptions) {
  // Full name, then a prefix that must go on meaning it. Text and terminal need three letters
  // because te fits both. Centre and center may share ce, as they are two spellings of one option.
  // A new option beginning with p would give --p a second candidate beside precision; such a name
  // has to be changed, not the pair here.
  const testing::Abbreviation abbreviations[] = {
      {"help", "h"},      {"version", "v"}, {"text", "tex"},    {"terminal", "ter"},
      {"window", "w"},    {"desktop", "d"}, {"precision", "p"}, {"longitude", "lo"},
      {"latitude", "la"}, {"type", "ty"},   {"output", "o"},    {"triangles", "tr"},
      {"uv", "uv"},       {"to", "to"},     {"up", "up"},       {"normals", "n"},
      {"binary", "b"},    {"zone", "z"},    {"sector", "sec"},  {"scale", "sc"},
      {"centre", "ce"},   {"center", "ce"}, {"closed", "cl"},
  };
  // The names come from commandLineOptions() and not from a copy in this test, so an option added
  // there is held against these pairs at once.
  testing::expectAbbreviationsResolve(commandLineOptions(), abbreviations);
}

// The help's lists of formats are written out: they name every row of the table, so a row
// added without them fails here.
TEST(CommandLine, TheHelpListsEveryFormatOfTheTable) {
  // The help text with each line break and run of spaces made into one space, so that a phrase is
  // found even where the help wraps it over two indented lines.
  std::string help;
  for (const char c : helpText()) {
    // Takes a character as it is unless it is a line break or a space after another space. For
    // "ply,", a line break and four spaces, then "stl", the break gives one space, the four are
    // dropped, and the result is "ply, stl".
    if (c != '\n' && (c != ' ' || help.empty() || help.back() != ' ')) {
      help += c;
    } else if (help.back() != ' ') {
      // Only for a line break that follows something other than a space; after a space it adds
      // nothing.
      help += ' ';
    }
  }
  // The list as the table gives it: first the name of the format used when none is named, then
  // those of the written formats. Nothing is spelled out here, so a new row changes the expected
  // text by itself.
  const std::string every = std::string(formats::rowOf(formats::formatOfUnnamed()).name) + ", " +
                            formats::formatNames(formats::Listed::written, "");
  // The words before the list and the colon after it pin both its ends: a help list with one name
  // too few or too many does not match. The expected list is printed on failure, ready to compare
  // with the help.
  EXPECT_NE(help.find("--to=FORMAT " + every + ":"), std::string::npos) << every;
  // The same names as extensions, each with its dot; the unnamed format is not put in front this
  // time.
  const std::string extensions = formats::formatNames(formats::Listed::written, ".");
  EXPECT_NE(help.find("a PATH ending in " + extensions + " (any case)"), std::string::npos)
      << extensions;
}

}  // namespace
}  // namespace orbiform
