/*
 * Turns a command line into a stream of items by running getopt_long over tables built once in the
 * constructor. Each call of next gives one option, operand or fault, and kind end once the
 * arguments have run out. getopt_long keeps its place in process-wide variables, so two readers
 * must not be used in turns. A failed argument goes to describeFault, which looks it up again in
 * the caller's option table; that table is not copied and must outlive the reader.
 */
#include "system/option_reader.h"

namespace orbiform {

OptionReader::OptionReader(std::string_view program, std::span<const KnownOption> options,
                           std::span<const std::string> arguments)
    : m_known(options) {
  // getopt_long reorders the array it is given, so it works on copies of the texts.
  m_texts.emplace_back(program);
  m_texts.insert(m_texts.end(), arguments.begin(), arguments.end());
  // Pointers are taken only once m_texts is complete: growing it could move the strings and leave
  // m_argv dangling.
  for (std::string& text : m_texts) {
    m_argv.push_back(text.data());
  }
  m_argv.push_back(nullptr);
  // "-" keeps the original order, operands coming as they stand; ':' leaves the messages to us.
  m_shortOptions = "-:";
  // Letter 'o' with a value, then 'h' without one, make the string "-:o:h".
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
  // getopt_long is given no count and stops at this all-zero entry.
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
  // optind now stands just past "--", or at argc when nothing is left, so the call below returns
  // at once with an operand or the end.
  if (code == -1) {
    m_optionsEnded = true;
    m_next = static_cast<std::size_t>(optind);
    return next();
  }
  // The leading "-" makes getopt_long pass an operand as the argument of an option numbered 1.
  if (code == 1) {
    return {Kind::operand, 0, optarg};
  }
  if (code == '?' || code == ':') {
    return {Kind::fault, 0, describeFault(m_argv[static_cast<std::size_t>(optind - 1)], optopt)};
  }
  // A long option arrives as its code and a short one as its letter; the caller is given the code
  // for both.
  for (const KnownOption& entry : m_known) {
    if (entry.code == code || (entry.letter != 0 && entry.letter == code)) {
      return {Kind::option, entry.code, entry.takesValue && optarg != nullptr ? optarg : ""};
    }
  }
  return {Kind::fault, 0, "invalid option"};
}

// getopt_long says only that an argument failed; the message says how.
std::string OptionReader::describeFault(std::string_view argument, int letter) const {
  // A long option leaves 0 here when unknown or ambiguous, or its code, above 255, when its value
  // is at fault.
  if (letter > 0 && letter < 256) {
    const std::string shown(1, static_cast<char>(letter));
    for (const KnownOption& entry : m_known) {
      // A known letter fails only for want of its value.
      if (entry.letter == letter) {
        return "option requires an argument -- '" + shown + "'";
      }
    }
    return "invalid option -- '" + shown + "'";
  }
  // "--size=3" gives the name "size".
  const std::string_view written = argument.substr(2);
  const std::string_view name = written.substr(0, written.find('='));
  std::vector<const KnownOption*> matches;
  for (const KnownOption& entry : m_known) {
    const std::string_view candidate = entry.name;
    // An exact name beats longer ones: with "in" and "input" known, "--in" drops any match
    // gathered so far.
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
  // The name was found, so the fault lies in a value given or left out.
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
