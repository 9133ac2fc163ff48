#include "system/option_reader.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace orbiform {

namespace {

// The edits that turn one name into another: a letter added, dropped, changed, or two
// neighbours swapped ("raduis" is one edit from "radius"); above `most`, only that it is more.
std::size_t editsBetween(std::string_view written, std::string_view name, std::size_t most) {
  const std::size_t longer = std::max(written.size(), name.size());
  if (longer - std::min(written.size(), name.size()) > most) {
    return most + 1;
  }
  // Three rows of the table, over the name's letters: two rows back, the last, this one.
  std::vector<std::size_t> before(name.size() + 1);
  std::vector<std::size_t> last(name.size() + 1);
  std::vector<std::size_t> row(name.size() + 1);
  for (std::size_t j = 0; j <= name.size(); ++j) {
    last[j] = j;
  }
  for (std::size_t i = 1; i <= written.size(); ++i) {
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= name.size(); ++j) {
      const std::size_t changed = written[i - 1] == name[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + changed});
      if (i > 1 && j > 1 && written[i - 1] == name[j - 2] && written[i - 2] == name[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
      least = std::min(least, row[j]);
    }
    if (least > most) {
      return most + 1;
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return std::min(last[name.size()], most + 1);
}

// The one known name a misspelt one is nearest to: within 2 edits (1 for a name of under 5
// letters), and nearer than any other; none when two are as near.
const KnownOption* nearestName(std::string_view written, std::span<const KnownOption> known) {
  const KnownOption* nearest = nullptr;
  std::size_t nearestEdits = std::numeric_limits<std::size_t>::max();
  bool tied = false;
  for (const KnownOption& entry : known) {
    const std::string_view name = entry.name;
    const std::size_t most = name.size() < 5 ? 1 : 2;
    const std::size_t edits = editsBetween(written, name, most);
    if (edits > most) {
      continue;
    }
    if (edits < nearestEdits) {
      nearest = &entry;
      nearestEdits = edits;
      tied = false;
    } else if (edits == nearestEdits && entry.code != nearest->code) {
      // Two names of one option (a name and its synonym) are one choice.
      tied = true;
    }
  }
  return tied ? nullptr : nearest;
}

}  // namespace

OptionReader::OptionReader(std::string_view program, std::span<const KnownOption> options,
                           std::span<const std::string> arguments)
    : m_known(options) {
  // getopt_long reorders the array it is given, so it works on copies of the texts.
  m_texts.emplace_back(program);
  m_texts.insert(m_texts.end(), arguments.begin(), arguments.end());
  for (std::string& text : m_texts) {
    m_argv.push_back(text.data());
  }
  m_argv.push_back(nullptr);
  // "-" keeps the original order, operands coming as they stand; ':' leaves the messages to us.
  m_shortOptions = "-:";
  for (const KnownOption& entry : options) {
    if (entry.letter != 0) {
      m_shortOptions += entry.letter;
      if (entry.takesValue) {
        m_shortOptions += ':';
      }
    }
    m_options.push_back(
        {entry.name, entry.takesValue ? required_argument : no_argument, nullptr, entry.code});
  }
  m_options.push_back({nullptr, 0, nullptr, 0});
  // 0 starts the scan afresh; getopt's own messages are off.
  optind = 0;
  opterr = 0;
}

OptionReader::Item OptionReader::next() {
  using Kind = Item::Kind;
  const int argc = static_cast<int>(m_texts.size());
  if (m_optionsEnded) {
    // What follows "--" is an operand, whatever it looks like.
    if (m_next < m_texts.size()) {
      return {Kind::operand, 0, m_texts[m_next++]};
    }
    return {};
  }
  const int code =
      ::getopt_long(argc, m_argv.data(), m_shortOptions.c_str(), m_options.data(), nullptr);
  if (code == -1) {
    m_optionsEnded = true;
    m_next = static_cast<std::size_t>(optind);
    return next();
  }
  if (code == 1) {
    return {Kind::operand, 0, optarg};
  }
  if (code == '?' || code == ':') {
    return {Kind::fault, 0, describeFault(m_argv[static_cast<std::size_t>(optind - 1)], optopt)};
  }
  for (const KnownOption& entry : m_known) {
    if (entry.code == code || (entry.letter != 0 && entry.letter == code)) {
      return {Kind::option, entry.code, entry.takesValue && optarg != nullptr ? optarg : ""};
    }
  }
  return {Kind::fault, 0, "invalid option"};
}

// getopt_long says only that an argument failed; the message says how.
std::string OptionReader::describeFault(std::string_view argument, int letter) const {
  if (letter > 0 && letter < 256) {
    const std::string shown(1, static_cast<char>(letter));
    for (const KnownOption& entry : m_known) {
      if (entry.letter == letter) {
        return "option requires an argument -- '" + shown + "'";
      }
    }
    return "invalid option -- '" + shown + "'";
  }
  const std::string_view written = argument.substr(2);
  const std::string_view name = written.substr(0, written.find('='));
  std::vector<const KnownOption*> matches;
  for (const KnownOption& entry : m_known) {
    const std::string_view candidate = entry.name;
    if (candidate == name) {
      matches.assign(1, &entry);
      break;
    }
    if (candidate.starts_with(name)) {
      matches.push_back(&entry);
    }
  }
  const std::string shown = "--" + std::string(name);
  if (matches.empty()) {
    const KnownOption* nearest = name.empty() ? nullptr : nearestName(name, m_known);
    if (nearest != nullptr) {
      return "unrecognized option '" + shown + "'; did you mean '--" + nearest->name + "'?";
    }
    return "unrecognized option '" + shown + "'";
  }
  if (matches.size() > 1) {
    std::string text = "option '" + shown + "' is ambiguous; possibilities:";
    for (const KnownOption* match : matches) {
      text += " '--" + std::string(match->name) + "'";
    }
    return text;
  }
  const std::string full = "--" + std::string(matches.front()->name);
  if (!matches.front()->takesValue) {
    return "option '" + full + "' doesn't allow an argument";
  }
  return "option '" + full + "' requires an argument";
}

std::string usageLines(std::string_view program, std::string_view message) {
  std::string lines(program);
  lines += ": ";
  lines += message;
  lines += "\nTry '";
  lines += program;
  lines += " --help' for more information.\n";
  return lines;
}

}  // namespace orbiform
