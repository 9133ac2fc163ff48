/*
 * Decides whether the options named can go with an output format and words the refusal when one
 * cannot. The columns array ties each option to a member of FormatRow, so the same pointer reads
 * the rule in the output's row, in the input's row and across the whole table for the list of
 * formats that would do. The search stops at the first option refused, in the array's order and
 * not the order they were named in.
 */
#include "formats/option_refusal.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace orbiform::formats {
namespace {

// Each option's name and its column of the row.
struct OptionColumn {
  WriterOption option;
  std::string_view name;
  OptionRule FormatRow::*rule;
};

// With both --up and --binary refused, the sentence is about --up, which stands first. An option
// without an entry here would never be judged, and so would pass for every format.
constexpr std::array<OptionColumn, 5> columns{{
    {WriterOption::up, "--up", &FormatRow::up},
    {WriterOption::normals, "--normals", &FormatRow::normals},
    {WriterOption::binary, "--binary", &FormatRow::binary},
    {WriterOption::uv, "--uv", &FormatRow::uv},
    {WriterOption::image, "--image", &FormatRow::image},
}};

// The formats whose row takes the option outright: ".obj, .ply and .stl".
std::string formatsTaking(OptionRule FormatRow::*rule) {
  std::vector<std::string> names;
  for (const FormatRow& row : formatTable()) {
    // A format that takes the option only by way of its input is not listed, since that depends on
    // the file being read.
    if ((row.*rule).takes == Takes::yes) {
      names.push_back("." + std::string(row.name));
    }
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The first name is tested before the last, so a single format gets no " and ".
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

bool takes(const OptionRule& rule, std::optional<Format> input, OptionRule FormatRow::*column) {
  switch (rule.takes) {
    case Takes::yes:
      return true;
    case Takes::ofInput:
      // The input's row must say yes outright: its own ofInput does not count, and without an
      // input the option is refused.
      return input && (rowOf(*input).*column).takes == Takes::yes;
    case Takes::no:
      break;
  }
  return false;
}

}  // namespace

std::optional<std::string> optionRefusal(Format output, std::span<const WriterOption> named,
                                         std::optional<Format> input) {
  const FormatRow& row = rowOf(output);
  for (const OptionColumn& column : columns) {
    if (std::find(named.begin(), named.end(), column.option) == named.end()) {
      continue;
    }
    const OptionRule& rule = row.*column.rule;
    if (takes(rule, input, column.rule)) {
      continue;
    }
    std::string refusal =
        std::string(column.name) + " is for " + formatsTaking(column.rule) + " output";
    if (!rule.refusedBecause.empty()) {
      refusal += ": " + std::string(rule.refusedBecause);
    }
    return refusal;
  }
  return std::nullopt;
}

}  // namespace orbiform::formats
