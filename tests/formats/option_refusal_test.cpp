// Which writer options each format takes, and the one sentence both programs give for those it
// does not.
#include "formats/option_refusal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orbiform::formats {
namespace {

// These sentences are compared character for character, so a change to a format's options or to
// the wording has to be made here as well.
constexpr std::string_view upRefused = "--up is for .obj, .ply and .stl output";
constexpr std::string_view normalsRefused = "--normals is for .obj, .ply, .glb and .gltf output";
constexpr std::string_view binaryRefused = "--binary is for .ply output";
constexpr std::string_view uvRefused = "--uv is for .obj, .ply, .glb and .gltf output";

// The output format decides, except for --up on a world file, where the input's format does.
TEST(OptionRefusal, EachFormatTakesItsOwnOptionsAndRefusesTheOthers) {
  struct Case {
    Format output;
    WriterOption option;
    // Left empty when there is no input to convert.
    std::optional<Format> input;
    std::string_view refusal;  // empty: taken
  };
  // The cases hold only views, so this string has to be declared before them and outlive them.
  const std::string glbUp = std::string(upRefused) + ": glTF is always Y up";
  // The glTF reason is added only when glb is the output: a world file made from glb gets the
  // plain --up sentence. World output with an obj input still refuses --normals, although obj
  // output takes it, because a world file has no such option to pass on.
  const Case cases[] = {
      {Format::obj, WriterOption::up, {}, ""},
      {Format::obj, WriterOption::normals, {}, ""},
      {Format::obj, WriterOption::binary, {}, binaryRefused},
      {Format::obj, WriterOption::uv, {}, ""},
      {Format::ply, WriterOption::up, {}, ""},
      {Format::ply, WriterOption::normals, {}, ""},
      {Format::ply, WriterOption::binary, {}, ""},
      {Format::ply, WriterOption::uv, {}, ""},
      {Format::stl, WriterOption::up, {}, ""},
      {Format::stl, WriterOption::normals, {}, normalsRefused},
      {Format::stl, WriterOption::binary, {}, binaryRefused},
      {Format::stl, WriterOption::uv, {}, uvRefused},
      {Format::glb, WriterOption::up, {}, glbUp},
      {Format::glb, WriterOption::normals, {}, ""},
      {Format::glb, WriterOption::binary, {}, binaryRefused},
      {Format::glb, WriterOption::uv, {}, ""},
      // A world file from nothing (orbiform's own) takes none; made from a mesh, --up says how
      // the mesh stands, where the mesh's format takes it.
      {Format::world, WriterOption::up, {}, upRefused},
      {Format::world, WriterOption::up, Format::stl, ""},
      {Format::world, WriterOption::up, Format::glb, upRefused},
      {Format::world, WriterOption::normals, Format::obj, normalsRefused},
      {Format::world, WriterOption::binary, Format::ply, binaryRefused},
      {Format::world, WriterOption::uv, {}, uvRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rowOf(c.output).name) + " option " +
                 std::to_string(static_cast<int>(c.option)) +
                 (c.input ? " from " + std::string(rowOf(*c.input).name) : ""));
    // A list of one, so the refusal can only be about this option.
    const WriterOption named[] = {c.option};
    const std::optional<std::string> refusal = optionRefusal(c.output, named, c.input);
    if (c.refusal.empty()) {
      // An option that is taken gives nullopt; an empty string would fail here.
      EXPECT_EQ(refusal, std::nullopt);
    } else {
      EXPECT_EQ(refusal, std::string(c.refusal));
    }
  }
}

TEST(OptionRefusal, NothingNamedIsTakenAndTheFirstRefusedInOrderIsSaid) {
  // Walks the table itself, so a format added later is covered without a change here.
  for (const FormatRow& row : formatTable()) {
    EXPECT_EQ(optionRefusal(row.format, {}), std::nullopt) << row.name;
  }
  // Output to stl refuses all three of these, and --normals is named last. Getting its sentence
  // shows that the order is a fixed one and not that of the caller's list.
  const std::vector<WriterOption> named = {WriterOption::uv, WriterOption::binary,
                                           WriterOption::normals};
  EXPECT_EQ(optionRefusal(Format::stl, named), std::string(normalsRefused));
}

}  // namespace
}  // namespace orbiform::formats
