/*
 * Turns the words of wld's command line into one Request: an action with its settings, or a
 * refusal with its text and exit status. parseCommandLine() reads the options before the command,
 * then gives the rest to parseCheck() or parseConvert(). Both sort their words with readCommand()
 * and pass them through helpers that fill the request and return a text where something is
 * refused. A closed standard output is looked at last, so a line that is wrong in itself is
 * reported as such first.
 */
#include "wld/command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formats/option_refusal.h"
#include "system/process_setup.h"

namespace orbiform::wld {

namespace {

using formats::Format;
using formats::Listed;

// The codes start past every one-byte character, so none can equal a short letter such as 'h'.
enum OptionCode : int {
  helpCode = 256,
  versionCode,
  jsonCode,
  normalsCode,
  binaryCode,
  upCode,
  toCode,
  trianglesCode,
  fromCode,
  openCode,
};

// The options that several tables share are defined once, so their codes and letters agree in
// each. The second field is true for those whose value is read below: from, up and to.
constexpr KnownOption helpOption{"help", false, helpCode, 'h'};
constexpr KnownOption versionOption{"version", false, versionCode, 'V'};
constexpr KnownOption fromOption{"from", true, fromCode};
constexpr std::array<KnownOption, 2> programOptions{{helpOption, versionOption}};
constexpr std::array<KnownOption, 5> checkOptions{
    {{"json", false, jsonCode}, {"open", false, openCode}, fromOption, helpOption, versionOption}};
constexpr std::array<KnownOption, 8> convertOptions{{{"normals", false, normalsCode},
                                                     {"binary", false, binaryCode},
                                                     {"triangles", false, trianglesCode},
                                                     {"up", true, upCode},
                                                     {"to", true, toCode},
                                                     fromOption,
                                                     helpOption,
                                                     versionOption}};

// The action is left alone, as a new Request already stands at refused.
Request refused(std::string error, int status) {
  Request request;
  request.error = std::move(error);
  request.status = status;
  return request;
}

Request usageError(std::string error) {
  return refused(std::move(error), usageStatus);
}

Request ofAction(Request::Action action) {
  Request request;
  request.action = action;
  return request;
}

// A command's options and operands, read the way both programs read theirs; the first of
// --help, --version or a fault, in the order given, ends the reading with its request.
struct CommandWords {
  std::vector<OptionReader::Item> options;
  std::vector<std::string> operands;
  // Once set, the options and operands may be incomplete, so callers return this request before
  // looking at them.
  std::optional<Request> ended;

  bool given(int code) const {
    return std::any_of(options.begin(), options.end(),
                       [code](const OptionReader::Item& option) { return option.code == code; });
  }
};

CommandWords readCommand(Command command, std::span<const std::string> words) {
  CommandWords read;
  OptionReader reader("wld", optionsOf(command), words);
  for (;;) {
    OptionReader::Item item = reader.next();
    switch (item.kind) {
      case OptionReader::Item::Kind::end:
        return read;
      case OptionReader::Item::Kind::fault:
        read.ended = usageError(std::move(item.value));
        return read;
      case OptionReader::Item::Kind::operand:
        read.operands.push_back(std::move(item.value));
        break;
      case OptionReader::Item::Kind::option:
        // Help and version end the reading at once instead of joining the options: in "--json
        // --help extra", the last word is never read.
        if (item.code == helpCode || item.code == versionCode) {
          read.ended =
              ofAction(item.code == helpCode ? Request::Action::help : Request::Action::version);
          return read;
        }
        read.options.push_back(std::move(item));
        break;
    }
  }
}

// FILE's format into the request; why --from is refused otherwise.
std::optional<std::string> readInputFormat(const CommandWords& words, Request& request) {
  // The input name must already be in the request, since the format is first sought from it.
  const std::string& file = request.input;
  const std::optional<Format> named = formats::formatOfName(file);
  // The format counts as guessed only while neither the name nor --from tells it.
  request.inputFormat = {named.value_or(formats::formatOfUnnamed()), !named.has_value()};
  // Every --from is checked, not just the last. Where the name tells no format, the last one given
  // decides.
  for (const OptionReader::Item& option : words.options) {
    if (option.code != fromCode) {
      continue;
    }
    const std::optional<Format> from = formats::formatOfValue(option.value);
    if (!from) {
      return "--from takes " + formats::formatNames(Listed::every, "") + ", not '" + option.value +
             "'";
    }
    // A name that tells its format cannot be overruled: --from may repeat that format but not
    // change it.
    if (named && *named != *from) {
      return "--from names another format than '" + file + "'";
    }
    request.inputFormat = {*from, false};
  }
  return std::nullopt;
}

Request parseCheck(std::span<const std::string> arguments, const Outside& outside) {
  const CommandWords words = readCommand(Command::check, arguments);
  if (words.ended) {
    return *words.ended;
  }
  Request request = ofAction(Request::Action::check);
  request.json = words.given(jsonCode);
  request.openAllowed = words.given(openCode);
  if (words.operands.size() != 1) {
    return usageError(words.operands.empty() ? "check needs a FILE" : "check takes one FILE");
  }
  request.input = words.operands[0];
  if (const std::optional<std::string> error = readInputFormat(words, request)) {
    return usageError(*error);
  }
  // A closed standard output was opened on /dev/null: no report would reach anyone.
  if (outside.outputClosed) {
    // The line itself was understood, so the status is statusFailed and not the one for usage
    // errors.
    return refused(std::string("Cannot write the report to standard output: ") + closedOutputReason,
                   statusFailed);
  }
  return request;
}

// What convert's options say, besides --from, as they were given.
struct ConvertWords {
  std::optional<Format> to;
  // Notes that --up was on the line, whichever axis it names, for requireOptionsTaken() to judge.
  bool upGiven = false;
};

// The options into the request; why one is refused otherwise.
std::optional<std::string> readConvertOptions(const CommandWords& words, Request& request,
                                              ConvertWords& given) {
  // Each value is checked as it comes, and a later --up or --to replaces an earlier one: "--up=y
  // --up=z" gives z, but "--up=x --up=z" is refused at x. A --from matches no branch here, as
  // readInputFormat() deals with it.
  for (const OptionReader::Item& option : words.options) {
    const std::string& value = option.value;
    if (option.code == trianglesCode) {
      request.options.triangles = true;
    } else if (option.code == normalsCode) {
      request.options.normals = true;
    } else if (option.code == binaryCode) {
      request.options.binary = true;
    } else if (option.code == upCode) {
      if (value != "y" && value != "z") {
        return "--up takes y or z, not '" + value + "'";
      }
      request.options.up = value == "y" ? formats::UpAxis::y : formats::UpAxis::z;
      given.upGiven = true;
    } else if (option.code == toCode) {
      given.to = formats::formatOfValue(value);
      if (!given.to) {
        return "--to takes " + formats::formatNames(Listed::every, "") + ", not '" + value + "'";
      }
    }
  }
  return std::nullopt;
}

// OUT's format, by its name and --to, into the request; why the two files' formats do not go
// together otherwise.
std::optional<std::string> readOutputFormat(Request& request, const ConvertWords& given,
                                            const Outside& outside) {
  // The name and --to must agree where both tell a format; otherwise whichever one does decides.
  // An OUT for which neither does is refused.
  std::optional<Format> output = formats::formatOfName(request.output);
  if (given.to) {
    if (output && *output != *given.to) {
      return "--to names another format than '" + request.output + "'";
    }
    output = given.to;
  } else if (!output && outside.isStandardOutput(request.output)) {
    // Reached through a function pointer that is null by default, so a caller that lets convert be
    // parsed must set it.
    return "standard output needs the format: --to=" + formats::formatNames(Listed::written, "");
  }
  if (!output) {
    return "cannot tell the format of '" + request.output + "': name it " +
           formats::formatNames(Listed::every, ".");
  }
  request.to = *output;
  return std::nullopt;
}

// Each option only for the formats whose row takes it.
std::optional<std::string> requireOptionsTaken(const Request& request, const ConvertWords& given) {
  // Needs the formats of both files in the request, so it runs after they are read. --triangles is
  // not put to this test.
  std::vector<formats::WriterOption> named;
  if (given.upGiven) {
    named.push_back(formats::WriterOption::up);
  }
  if (request.options.normals) {
    named.push_back(formats::WriterOption::normals);
  }
  if (request.options.binary) {
    named.push_back(formats::WriterOption::binary);
  }
  return formats::optionRefusal(request.to, named, request.inputFormat.format);
}

Request parseConvert(std::span<const std::string> arguments, const Outside& outside) {
  const CommandWords words = readCommand(Command::convert, arguments);
  if (words.ended) {
    return *words.ended;
  }
  Request request = ofAction(Request::Action::convert);
  ConvertWords given;
  // Option values are judged before the operands are counted, so "convert --up=x" is told about x
  // and not about the missing files.
  if (const std::optional<std::string> error = readConvertOptions(words, request, given)) {
    return usageError(*error);
  }
  if (words.operands.size() != 2) {
    return usageError("convert needs FILE and OUT");
  }
  request.input = words.operands[0];
  request.output = words.operands[1];
  // Each step runs only if the ones before it passed, so the user is told the first refusal. The
  // order matters too: requireOptionsTaken() uses the output format that readOutputFormat()
  // stores.
  std::optional<std::string> error = readInputFormat(words, request);
  if (!error) {
    error = readOutputFormat(request, given, outside);
  }
  if (!error) {
    error = requireOptionsTaken(request, given);
  }
  if (error) {
    return usageError(*error);
  }
  // A closed standard output stops a conversion only if OUT is standard output; one to a named
  // file goes ahead.
  if (outside.outputClosed && outside.isStandardOutput(request.output)) {
    return refused(std::string("Cannot write standard output: ") + closedOutputReason,
                   statusFailed);
  }
  return request;
}

}  // namespace

Request parseCommandLine(std::span<const std::string> arguments, const Outside& outside) {
  // The program's own options come before the command; the command's after it.
  const auto command = std::find_if(
      arguments.begin(), arguments.end(),
      [](const std::string& word) { return word.empty() || word[0] != '-' || word == "-"; });
  // Neither of these options takes a value, so the first word without a dash must be the command
  // and cannot belong to an option. As they are read first, "--version" followed by an unknown
  // command still gives the version.
  if (CommandWords words = readCommand(Command::none, {arguments.begin(), command}); words.ended) {
    return *words.ended;
  }
  // Checked after the options, so a fault among them is told rather than the missing command.
  if (command == arguments.end()) {
    return usageError("a command is needed: check or convert");
  }
  const std::span<const std::string> rest(command + 1, arguments.end());
  // Words after help are not read, so "help check" gives the same request as "help".
  if (*command == "help") {
    return ofAction(Request::Action::help);
  }
  if (*command == "check") {
    return parseCheck(rest, outside);
  }
  if (*command == "convert") {
    return parseConvert(rest, outside);
  }
  // An empty word or a lone "-" was taken as the command above, so it ends here as an unknown one.
  constexpr std::array<const char*, 3> commands{"check", "convert", "help"};
  const std::optional<std::string> nearest = nearestWord(*command, commands);
  return usageError("unknown command '" + *command + "'" +
                    (nearest ? "; did you mean '" + *nearest + "'?" : std::string()));
}

// The spans point at constant tables that last as long as the program, so callers may keep them.
std::span<const KnownOption> optionsOf(Command command) {
  switch (command) {
    case Command::check:
      return checkOptions;
    case Command::convert:
      return convertOptions;
    case Command::none:
      break;
  }
  return programOptions;
}

}  // namespace orbiform::wld
