#include "system/option_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shown_arguments.h"

namespace orbiform {
namespace {

enum Code : int { help = 256, version, output, to, top, text, terminal, centre, closed, radius };

// Letters with and without a value, a whole name that begins a longer one (--to, --top),
// and two pairs of names for one option (--centre and --center begin alike).
constexpr KnownOption known[] = {
    {"help", false, help, 'h'},    {"version", false, version, 'V'},
    {"output", true, output, 'o'}, {"to", true, to},
    {"top", false, top},           {"text", false, text},
    {"terminal", false, terminal}, {"centre", true, centre},
    {"center", true, centre},      {"closed", false, closed},
    {"radius", true, radius},      {"precision", true, radius},
};

// What the reader gives up to its end, one word each: "--NAME" or "--NAME=VALUE" for an
// option (by its first name), "<OPERAND>", "!MESSAGE" for a fault.
std::vector<std::string> itemsOf(OptionReader& reader) {
  std::vector<std::string> items;
  for (int read = 0; read < 20; ++read) {
    const OptionReader::Item item = reader.next();
    switch (item.kind) {
      case OptionReader::Item::Kind::end:
        return items;
      case OptionReader::Item::Kind::operand:
        items.push_back("<" + item.value + ">");
        break;
      case OptionReader::Item::Kind::fault:
        items.push_back("!" + item.value);
        break;
      case OptionReader::Item::Kind::option:
        for (const KnownOption& entry : known) {
          if (entry.code == item.code) {
            items.push_back("--" + std::string(entry.name) +
                            (entry.takesValue ? "=" + item.value : ""));
            break;
          }
        }
        break;
    }
  }
  ADD_FAILURE() << "no end after 20 items";
  return items;
}

std::vector<std::string> itemsOf(const std::vector<std::string>& arguments) {
  OptionReader reader("program", known, arguments);
  return itemsOf(reader);
}

TEST(OptionReader, ReadsTheLineAsGnuProgramsDo) {
  using Items = std::vector<std::string>;
  const struct {
    std::vector<std::string> arguments;
    Items items;
  } cases[] = {
      {{}, {}},
      // Long names, whole or begun; a whole name wins over a longer one it begins.
      {{"--help", "--he", "--h"}, {"--help", "--help", "--help"}},
      {{"--to", "x", "--top"}, {"--to=x", "--top"}},
      {{"--t"},
       {"!option '--t' is ambiguous; possibilities: '--to' '--top' '--text' '--terminal'"}},
      {{"--te=1"}, {"!option '--te' is ambiguous; possibilities: '--text' '--terminal'"}},
      {{"--tex", "--ter"}, {"--text", "--terminal"}},
      // Names of one option begin alike without being ambiguous; another option makes it so.
      {{"--ce=1", "--cent", "2"}, {"--centre=1", "--centre=2"}},
      {{"--ce"}, {"!option '--centre' requires an argument"}},
      {{"--c=1"}, {"!option '--c' is ambiguous; possibilities: '--centre' '--center' '--closed'"}},
      {{"--p=1", "--ra", "2"}, {"--radius=1", "--radius=2"}},
      // A value after '=' or as the next word, whatever it looks like.
      {{"--to=a=b", "--to=", "--to", "--help", "--to", "--"},
       {"--to=a=b", "--to=", "--to=--help", "--to=--"}},
      {{"--to"}, {"!option '--to' requires an argument"}},
      {{"--pre"}, {"!option '--precision' requires an argument"}},
      {{"--help=1"}, {"!option '--help' doesn't allow an argument"}},
      {{"--he="}, {"!option '--help' doesn't allow an argument"}},
      {{"--top=1"}, {"!option '--top' doesn't allow an argument"}},
      // Unknown names, and the one known name a misspelt one is near.
      {{"--bogus=1"}, {"!unrecognized option '--bogus'"}},
      {{"--hepl"}, {"!unrecognized option '--hepl'; did you mean '--help'?"}},
      {{"--Help"}, {"!unrecognized option '--Help'; did you mean '--help'?"}},
      {{"--cnetre=1"}, {"!unrecognized option '--cnetre'; did you mean '--centre'?"}},
      {{"---help"}, {"!unrecognized option '---help'; did you mean '--help'?"}},
      {{"---"}, {"!unrecognized option '---'"}},
      {{"--=1"},
       {"!option '--' is ambiguous; possibilities: '--help' '--version' '--output' '--to' "
        "'--top' '--text' '--terminal' '--centre' '--center' '--closed' '--radius' "
        "'--precision'"}},
      // Letters, alone or grouped; a value is the group's rest or the next word.
      {{"-h", "-V"}, {"--help", "--version"}},
      {{"-hV", "-Vh"}, {"--help", "--version", "--version", "--help"}},
      {{"-ofile", "-o", "file", "-hofile", "-ho", "-x"},
       {"--output=file", "--output=file", "--help", "--output=file", "--help", "--output=-x"}},
      {{"-o", "--"}, {"--output=--"}},
      {{"-ho"}, {"--help", "!option requires an argument -- 'o'"}},
      {{"-xh"}, {"!invalid option -- 'x'", "--help"}},
      {{"-h:", "-h-", "-W", "w"},
       {"--help", "!invalid option -- ':'", "--help", "!invalid option -- '-'",
        "!invalid option -- 'W'", "<w>"}},
      // A byte of a UTF-8 letter is one letter.
      {{"x", "-\xC3\xA9"}, {"<x>", "!invalid option -- '\xC3'", "!invalid option -- '\xA9'"}},
      // Operands in their place; "--" ends the options, once.
      {{"a", "--help", "b"}, {"<a>", "--help", "<b>"}},
      {{"-", ""}, {"<->", "<>"}},
      {{"--"}, {}},
      {{"--help", "--", "-h", "--", "--to"}, {"--help", "<-h>", "<-->", "<--to>"}},
      {{"a", "--", "b"}, {"<a>", "<b>"}},
      {{"--output", "a", "--", "-o"}, {"--output=a", "<-o>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::shownArguments(c.arguments));
    EXPECT_EQ(itemsOf(c.arguments), c.items);
  }
}

TEST(OptionReader, EachReaderKeepsItsOwnPlace) {
  // Two readers taken in turns, as on two threads, each in the middle of a group of letters.
  const std::vector<std::string> first{"-hV", "--to", "x"};
  const std::vector<std::string> second{"-Vo", "y", "z"};
  OptionReader one("program", known, first);
  OptionReader other("program", known, second);
  EXPECT_EQ(one.next().code, help);
  EXPECT_EQ(other.next().code, version);
  EXPECT_EQ(one.next().code, version);
  const OptionReader::Item value = other.next();
  EXPECT_EQ(value.code, output);
  EXPECT_EQ(value.value, "y");
  EXPECT_EQ(itemsOf(one), std::vector<std::string>{"--to=x"});
  EXPECT_EQ(itemsOf(other), std::vector<std::string>{"<z>"});
}

}  // namespace
}  // namespace orbiform
