#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbiform {

// One option a program takes: its long name, whether it takes a value, the code it is read
// as, and the letter of its short form (0: none).
struct KnownOption {
  const char* name;
  bool takesValue;
  int code;
  char letter = 0;
};

// Reads a command line the GNU way, for both programs alike: "--name=value" and
// "--name value", "-x value" and "-xVALUE", letters grouped ("-hV"), any unambiguous
// abbreviation of a long name (a whole name wins over the longer names it begins; names of
// one option, taking a value alike, are one choice), "--" ending the options. Operands come
// in their place among the options. The faults are told in the words GNU programs use. Each
// reader keeps its own place, so that readers on separate threads never meet.
class OptionReader {
 public:
  struct Item {
    enum class Kind { option, operand, end, fault };
    Kind kind = Kind::end;
    int code = 0;       // for an option
    std::string value;  // an option's value, an operand, or a fault's message
  };

  // The program's name is for usageLines() to add: the faults' messages leave it out.
  OptionReader(std::string_view program, std::span<const KnownOption> options,
               std::span<const std::string> arguments);
  OptionReader(const OptionReader&) = delete;
  OptionReader& operator=(const OptionReader&) = delete;

  // The next option, operand or fault; past the last argument, the end, for ever.
  Item next();

 private:
  Item readLong(std::string_view written);
  Item readLetter();
  std::string unrecognized(std::string_view name) const;
  std::string ambiguity(std::string_view name) const;

  std::span<const KnownOption> m_known;
  std::vector<std::string> m_arguments;
  std::size_t m_next = 0;    // the argument read next
  std::size_t m_letter = 0;  // in it, the next letter of a group under way (0: none)
  bool m_optionsEnded = false;
};

// The one of `words` (a program's commands) that a misspelt word is nearest to, by the rule
// a misspelt option's name follows; none when no word is near or two are as near.
std::optional<std::string> nearestWord(std::string_view written,
                                       std::span<const char* const> words);

// The two lines of a command line that is not understood, ending with a line end:
// "PROGRAM: MESSAGE" and "Try 'PROGRAM --help' for more information.".
std::string usageLines(std::string_view program, std::string_view message);

// The exit status of a command line that is not understood (EX_USAGE).
inline constexpr int usageStatus = 64;

}  // namespace orbiform
