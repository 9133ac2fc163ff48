#include "library/request.h"

#include <array>
#include <charconv>
#include <span>
#include <string>
#include <vector>

#include "run/answer_checks.h"
#include "run/sphere_words.h"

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

// Each public format by the name of its row in the format table (a test holds every row
// here), so that the words are the program's own --to.
constexpr std::pair<Format, std::string_view> formatNames[] = {
    {Format::world, "wld"}, {Format::obj, "obj"}, {Format::ply, "ply"},
    {Format::stl, "stl"},   {Format::glb, "glb"}, {Format::gltf, "gltf"}};

std::optional<std::string_view> nameOf(Format format) {
  for (const auto& [named, name] : formatNames) {
    if (named == format) {
      return name;
    }
  }
  return std::nullopt;
}

// The words of the settings, the file's format named by `to` (a row's name) when given.
std::vector<std::string> wordsOf(const Settings& settings, const std::string& path,
                                 std::optional<std::string_view> to) {
  std::vector<std::string> words{"--precision=" + numberText(settings.radius),
                                 "--longitude=" + numberText(settings.longitude),
                                 "--type=" + numberText(settings.type)};
  if (settings.latitude) {
    words.push_back("--latitude=" + numberText(*settings.latitude));
  }
  if (!path.empty()) {
    words.push_back("--output=" + path);
  } else if (to) {
    // No name: the format is the settings' alone, as for standard output.
    words.emplace_back("--output=-");
  }
  if (to) {
    words.push_back("--to=" + std::string(*to));
  }
  const auto list = [](std::span<const double> values) {
    std::string text;
    for (const double value : values) {
      if (!text.empty()) {
        text += ',';
      }
      text += numberText(value);
    }
    return text;
  };
  const std::pair<const char*, std::optional<std::string>> shape[] = {
      {"--zone=", settings.zone ? std::optional(list(*settings.zone)) : std::nullopt},
      {"--sector=", settings.sector ? std::optional(list(*settings.sector)) : std::nullopt},
      {"--scale=", settings.scale ? std::optional(list(*settings.scale)) : std::nullopt},
      {"--centre=", settings.centre ? std::optional(list(*settings.centre)) : std::nullopt}};
  if (settings.image) {
    words.push_back("--image=" + *settings.image);
  }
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

Checked checkWords(const std::vector<std::string>& words) {
  const SphereWordsRead read = readSphereWords(words);
  if (!read.line) {
    return {std::nullopt, read.error};
  }
  const SphereLine& line = *read.line;
  Refusal refusal;
  std::optional<SphereSettings> sphere = settingsOfAnswers(line.answers, refusal);
  if (!sphere) {
    return {std::nullopt, refusal.message()};
  }
  sphere->triangles = line.triangles;
  sphere->shape = line.shape;
  return {Request{*sphere, line.meshFormat, line.meshOptions, line.imagePath}, {}};
}

// The request, or SettingsError with the refusal's reason.
Request requested(Checked checked) {
  if (!checked.request) {
    throw SettingsError(checked.refusal);
  }
  return *checked.request;
}

}  // namespace

std::optional<std::string> nameRefusal(const std::string& path) {
  // A caller's string may hold what no command line can: a NUL would cut the name short.
  if (path.find('\0') != std::string::npos) {
    return std::string("a file name cannot hold a NUL byte");
  }
  return std::nullopt;
}

Checked checkSettings(const Settings& settings, const std::string& path) {
  if (std::optional<std::string> refusal = nameRefusal(path)) {
    return {std::nullopt, *refusal};
  }
  std::optional<std::string_view> to;
  if (settings.format) {
    to = nameOf(*settings.format);
    if (!to) {
      return {std::nullopt, "the settings name a format not written here"};
    }
  }
  return checkWords(wordsOf(settings, path, to));
}

Request streamRequestOf(const Settings& settings) {
  if (settings.format) {
    return requestOf(settings, {});
  }
  const std::string_view widest = formats::rowOf(formats::formatTakingEveryOption()).name;
  return requested(checkWords(wordsOf(settings, {}, widest)));
}

Request requestOf(const Settings& settings, const std::string& path) {
  return requested(checkSettings(settings, path));
}

}  // namespace orbiform::library
