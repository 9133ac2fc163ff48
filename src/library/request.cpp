#include "library/request.h"

#include <array>
#include <charconv>
#include <span>
#include <string>
#include <vector>

#include "run/answer_checks.h"
#include "run/command_line.h"

namespace orbiform::library {
namespace {

// The shortest text that reads back as the value, as a user would type it: "1e300", not
// "1e+300".
std::string numberText(double value) {
  std::array<char, 64> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  std::string text(digits.data(), error == std::errc{} ? end : digits.data());
  if (const std::size_t e = text.find('e'); e != std::string::npos) {
    std::size_t from = e + 1;
    if (text[from] == '-') {
      ++from;
    }
    std::size_t digit = from;
    if (text[digit] == '+') {
      ++digit;
    }
    while (digit + 1 < text.size() && text[digit] == '0') {
      ++digit;
    }
    text.erase(from, digit - from);
  }
  return text;
}

std::string_view formatWord(Format format) {
  switch (format) {
    case Format::world:
      return "wld";
    case Format::obj:
      return "obj";
    case Format::ply:
      return "ply";
    case Format::stl:
      return "stl";
    case Format::glb:
      return "glb";
    case Format::gltf:
      return "gltf";
  }
  return "wld";
}

std::vector<std::string> wordsOf(const Settings& settings, const std::string& path) {
  std::vector<std::string> words{"--precision=" + numberText(settings.radius),
                                 "--longitude=" + numberText(settings.longitude),
                                 "--type=" + numberText(settings.type)};
  if (settings.latitude) {
    words.push_back("--latitude=" + numberText(*settings.latitude));
  }
  if (!path.empty()) {
    words.push_back("--output=" + path);
  } else if (settings.format) {
    // No name: the format is the settings' alone, as for standard output.
    words.emplace_back("--output=-");
  }
  if (settings.format) {
    words.push_back("--to=" + std::string(formatWord(*settings.format)));
  }
  const auto list = [](std::span<const double> values) {
    std::string text;
    for (const double value : values) {
      text += (text.empty() ? "" : ",") + numberText(value);
    }
    return text;
  };
  const std::pair<const char*, std::optional<std::string>> shape[] = {
      {"--zone=", settings.zone ? std::optional(list(*settings.zone)) : std::nullopt},
      {"--sector=", settings.sector ? std::optional(list(*settings.sector)) : std::nullopt},
      {"--scale=", settings.scale ? std::optional(list(*settings.scale)) : std::nullopt},
      {"--centre=", settings.centre ? std::optional(list(*settings.centre)) : std::nullopt}};
  for (const auto& [word, value] : shape) {
    if (value) {
      words.push_back(word + *value);
    }
  }
  const std::pair<bool, const char*> flags[] = {
      {settings.closed, "--closed"}, {settings.triangles, "--triangles"},
      {settings.uv, "--uv"},         {settings.normals, "--normals"},
      {settings.binary, "--binary"}, {settings.up == Up::y, "--up=y"}};
  for (const auto& [given, word] : flags) {
    if (given) {
      words.emplace_back(word);
    }
  }
  return words;
}

}  // namespace

Checked checkSettings(const Settings& settings, const std::string& path) {
  const std::vector<std::string> words = wordsOf(settings, path);
  const CommandLine line = parseCommandLine(words);
  if (line.action == CommandLine::Action::usageError) {
    return {std::nullopt, line.error};
  }
  Refusal refusal;
  std::optional<SphereSettings> sphere = settingsOfAnswers(line.answers, refusal);
  if (!sphere) {
    return {std::nullopt, refusal.message()};
  }
  sphere->triangles = line.triangles;
  sphere->shape = line.shape;
  return {Request{*sphere, line.meshFormat, line.meshOptions}, {}};
}

Request requestOf(const Settings& settings, const std::string& path) {
  Checked checked = checkSettings(settings, path);
  if (!checked.request) {
    throw SettingsError(checked.refusal);
  }
  return *checked.request;
}

}  // namespace orbiform::library
