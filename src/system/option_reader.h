#pragma once

#include <getopt.h>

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

// Reads a command line the GNU way, by getopt_long, for both programs alike: "--name=value"
// and "--name value", "-x value" and "-xVALUE", any unambiguous abbreviation of a long name,
// "--" ending the options. Operands come in their place among the options. The faults are
// told in the words GNU programs use, by the program itself (getopt prints nothing).
class OptionReader {
 public:
  struct Item {
    enum class Kind { option, operand, end, fault };
    Kind kind = Kind::end;
    int code = 0;       // for an option
    std::string value;  // an option's value, an operand, or a fault's message
  };

  // Codes must be above 255, so that they never meet a letter.
  OptionReader(std::string_view program, std::span<const KnownOption> options,
               std::span<const std::string> arguments);
  OptionReader(const OptionReader&) = delete;
  OptionReader& operator=(const OptionReader&) = delete;

  Item next();

 private:
  std::string describeFault(std::string_view argument, int letter) const;

  std::span<const KnownOption> m_known;
  std::vector<std::string> m_texts;
  std::vector<char*> m_argv;
  std::string m_shortOptions;
  std::vector<::option> m_options;
  bool m_optionsEnded = false;
  std::size_t m_next = 0;  // after "--": the next operand
};

// The two lines of a command line that is not understood, ending with a line end:
// "PROGRAM: MESSAGE" and "Try 'PROGRAM --help' for more information.".
std::string usageLines(std::string_view program, std::string_view message);

// The exit status of a command line that is not understood (EX_USAGE).
inline constexpr int usageStatus = 64;

}  // namespace orbiform
