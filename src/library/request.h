#pragma once

#include <optional>
#include <string>

#include "formats/format_table.h"
#include "mesh/sphere_settings.h"
#include "orbiform/orbiform.h"

namespace orbiform::library {

// The settings as the program takes them once its command line and answers are checked.
struct Request {
  SphereSettings sphere;
  // None: the world file.
  std::optional<formats::Format> meshFormat;
  formats::WriterOptions options;
  // The texture's image as named; read (into the options) only when a file is written.
  std::string imagePath;
};

// The words of the program's command line for these settings (and the file's name, when
// given), checked by the program's own checks. The reason of a refusal, or the request.
struct Checked {
  std::optional<Request> request;
  std::string refusal;
};
Checked checkSettings(const Settings& settings, const std::string& path);
// Why a caller's file name cannot name a file as given, or none.
std::optional<std::string> nameRefusal(const std::string& path);

// The request, or SettingsError with the refusal's reason.
Request requestOf(const Settings& settings, const std::string& path);
// The request of a mesh handed over in no file: with no format given, checked as for the
// format that takes every option a stream can use.
Request streamRequestOf(const Settings& settings);

}  // namespace orbiform::library
