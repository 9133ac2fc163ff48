#include "system/option_reader.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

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

std::optional<std::string> nearestWord(std::string_view written,
                                       std::span<const char* const> words) {
  std::vector<KnownOption> known;
  for (std::size_t i = 0; i < words.size(); ++i) {
    known.push_back({words[i], false, static_cast<int>(i)});
  }
  const KnownOption* nearest = written.empty() ? nullptr : nearestName(written, known);
  return nearest != nullptr ? std::optional<std::string>(nearest->name) : std::nullopt;
}

OptionReader::OptionReader(std::string_view /*program*/, std::span<const KnownOption> options,
                           std::span<const std::string> arguments)
    : m_known(options), m_arguments(arguments.begin(), arguments.end()) {}

OptionReader::Item OptionReader::next() {
  if (m_letter != 0) {
    return readLetter();
  }
  if (m_next == m_arguments.size()) {
    return {};
  }
  const std::string& argument = m_arguments[m_next];
  if (!m_optionsEnded && argument == "--") {
    m_optionsEnded = true;
    ++m_next;
    return next();
  }
  // What follows "--" is an operand, whatever it looks like; so is "-" alone.
  if (m_optionsEnded || argument.size() < 2 || argument[0] != '-') {
    return {Item::Kind::operand, 0, m_arguments[m_next++]};
  }
  if (argument[1] == '-') {
    ++m_next;
    return readLong(std::string_view(argument).substr(2));
  }
  m_letter = 1;
  return readLetter();
}

// After "--": NAME, NAME=VALUE, or NAME and its value as the next argument.
OptionReader::Item OptionReader::readLong(std::string_view written) {
  const std::size_t equals = written.find('=');
  const std::string_view name = written.substr(0, equals);
  const auto exact = std::find_if(m_known.begin(), m_known.end(),
                                  [name](const KnownOption& entry) { return entry.name == name; });
  const KnownOption* found = exact == m_known.end() ? nullptr : &*exact;
  if (found == nullptr) {
    for (const KnownOption& entry : m_known) {
      if (!std::string_view(entry.name).starts_with(name)) {
        continue;
      }
      if (found == nullptr) {
        found = &entry;
      } else if (entry.code != found->code || entry.takesValue != found->takesValue) {
        return {Item::Kind::fault, 0, ambiguity(name)};
      }
    }
  }
  if (found == nullptr) {
    return {Item::Kind::fault, 0, unrecognized(name)};
  }
  const std::string shown = "'--" + std::string(found->name) + "'";
  if (equals != std::string_view::npos) {
    if (!found->takesValue) {
      return {Item::Kind::fault, 0, "option " + shown + " doesn't allow an argument"};
    }
    return {Item::Kind::option, found->code, std::string(written.substr(equals + 1))};
  }
  if (!found->takesValue) {
    return {Item::Kind::option, found->code, ""};
  }
  if (m_next == m_arguments.size()) {
    return {Item::Kind::fault, 0, "option " + shown + " requires an argument"};
  }
  return {Item::Kind::option, found->code, m_arguments[m_next++]};
}

// The letter at m_letter of a group such as "-hV"; an option's value is the rest of the
// group or, where it ends the group, the next argument.
OptionReader::Item OptionReader::readLetter() {
  const std::string& group = m_arguments[m_next];
  const char letter = group[m_letter++];
  const bool last = m_letter == group.size();
  const auto entry =
      std::find_if(m_known.begin(), m_known.end(), [letter](const KnownOption& option) {
        return option.letter != 0 && option.letter == letter;
      });
  const bool valueInGroup = entry != m_known.end() && entry->takesValue && !last;
  std::string value = valueInGroup ? group.substr(m_letter) : std::string();
  if (last || valueInGroup) {
    ++m_next;
    m_letter = 0;
  }
  const std::string shown = "'" + std::string(1, letter) + "'";
  if (entry == m_known.end()) {
    return {Item::Kind::fault, 0, "invalid option -- " + shown};
  }
  if (entry->takesValue && last) {
    if (m_next == m_arguments.size()) {
      return {Item::Kind::fault, 0, "option requires an argument -- " + shown};
    }
    value = m_arguments[m_next++];
  }
  return {Item::Kind::option, entry->code, std::move(value)};
}

std::string OptionReader::unrecognized(std::string_view name) const {
  const std::string shown = "'--" + std::string(name) + "'";
  const KnownOption* nearest = name.empty() ? nullptr : nearestName(name, m_known);
  if (nearest != nullptr) {
    return "unrecognized option " + shown + "; did you mean '--" + nearest->name + "'?";
  }
  return "unrecognized option " + shown;
}

// Every name that begins with NAME, in the table's order.
std::string OptionReader::ambiguity(std::string_view name) const {
  std::string text = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
  for (const KnownOption& entry : m_known) {
    if (std::string_view(entry.name).starts_with(name)) {
      text += " '--" + std::string(entry.name) + "'";
    }
  }
  return text;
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
