#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orbiform::testing {

// Puts a copy of the built module `module` into `folder` (made as needed) as
// orbiform-window.so, with the given modes; its path.
inline std::filesystem::path plantIn(
    const std::filesystem::path& folder, std::filesystem::perms folderMode, const char* module,
    std::filesystem::perms fileMode = std::filesystem::perms(0644)) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const fs::path path = folder / "orbiform-window.so";
  fs::copy_file(module, path);
  fs::permissions(path, fileMode);
  fs::permissions(folder, folderMode);
  return path;
}

// Why `module` is not loaded: "the window module PATH " and `reason`, {} in it standing for
// `folder`.
inline std::string moduleRefusal(const std::filesystem::path& module, std::string_view reason,
                                 const std::filesystem::path& folder) {
  std::string refusal = "the window module " + module.string() + " " + std::string(reason);
  if (const auto at = refusal.find("{}"); at != std::string::npos) {
    refusal.replace(at, 2, folder.string());
  }
  return refusal;
}

}  // namespace orbiform::testing
