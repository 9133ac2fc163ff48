#include "frontends/window_module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/window_module_entry.h"
#include "system/descriptor.h"
#include "system/file_error.h"
#include "system/trusted_file.h"

namespace orbiform {

namespace {

constexpr std::string_view moduleName = "orbiform-window.so";
// No module is near that size: a file that is says enough.
constexpr off_t largestModule = off_t{1} << 29;

// The folder of the program's own file; empty without /proc, which says where it is.
std::string programFolder() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) == path.size()) {
    return "";
  }
  return std::filesystem::path(std::string(path.data(), static_cast<std::size_t>(length)))
      .parent_path()
      .string();
}

// Whether the file holds this build's stamp. Read through the descriptor that will be loaded.
bool holdsThisBuildsStamp(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size > largestModule) {
    return false;
  }
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  if (readAllAt(fd, bytes, 0) != 0) {
    return false;
  }
  // The terminating null included: a longer stamp that starts the same is another build's.
  constexpr std::string_view stamp(ORBIFORM_MODULE_STAMP_TEXT, sizeof ORBIFORM_MODULE_STAMP_TEXT);
  return bytes.find(stamp) != std::string::npos;
}

// The module opened once it is found trusted and of this build; none (and whyNot) otherwise.
std::optional<TrustedFile> trustedModule(const std::string& path, std::string& whyNot) {
  TrustedFile file = TrustedFile::open(path, ::geteuid());
  if (file.fd() < 0) {
    whyNot = "the window module " + path + " is not trusted: " + file.refusal();
    return std::nullopt;
  }
  if (!holdsThisBuildsStamp(file.fd())) {
    whyNot = "the window module " + path + " is not of this build";
    return std::nullopt;
  }
  return file;
}

// Where the module is: where the install puts it, else beside the program; empty (and
// whyNot) when neither holds one.
std::string modulePath(std::string& whyNot) {
  const std::string folder = programFolder();
  if (folder.empty()) {
    whyNot = "/proc is not mounted, so the window module cannot be found";
    return "";
  }
  const std::filesystem::path installed =
      (std::filesystem::path(folder) / ORBIFORM_MODULE_FROM_PROGRAM / moduleName)
          .lexically_normal();
  const std::filesystem::path built = std::filesystem::path(folder) / moduleName;
  for (const auto& place : {installed, built}) {
    struct stat status {};
    if (::lstat(place.c_str(), &status) == 0) {
      return place.string();
    }
  }
  whyNot = "there is no window module in " + installed.parent_path().string() +
           " nor beside the program";
  return "";
}

}  // namespace

void* WindowModule::load(const std::string& path, std::string& whyNot) {
  const std::optional<TrustedFile> file = trustedModule(path, whyNot);
  if (!file) {
    return nullptr;
  }
  // Loaded from the descriptor checked, so that no other file can take its name meanwhile.
  // Never unloaded: the desktop's libraries may leave handlers behind that outlive the window.
  const std::string opened = "/proc/self/fd/" + std::to_string(file->fd());
  void* handle = ::dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    whyNot = "the window module " + path + " cannot be loaded: " + (error ? error : "");
  }
  return handle;
}

std::string WindowModule::refusal() {
  std::string whyNot;
  const std::string path = modulePath(whyNot);
  if (!path.empty()) {
    trustedModule(path, whyNot);
  }
  return whyNot;
}

std::unique_ptr<WindowModule> WindowModule::open(const std::string& documentPath,
                                                 std::string& whyNot) {
  whyNot.clear();
  const std::string path = modulePath(whyNot);
  if (path.empty()) {
    return nullptr;
  }
  void* handle = load(path, whyNot);
  if (handle == nullptr) {
    return nullptr;
  }
  // A module of another build has another entry name too.
  auto* openWindow = reinterpret_cast<OpenWindowFunction*>(::dlsym(handle, openWindowSymbol));
  if (openWindow == nullptr) {
    ::dlclose(handle);
    whyNot = "the window module " + path + " is not of this build";
    return nullptr;
  }
  std::unique_ptr<WindowFrontEnd> window(openWindow(documentPath.c_str()));
  if (!window) {
    ::dlclose(handle);
    return nullptr;
  }
  return std::unique_ptr<WindowModule>(new WindowModule(handle, std::move(window)));
}

WindowModule::WindowModule(void* handle, std::unique_ptr<WindowFrontEnd> window)
    : m_handle(handle), m_window(std::move(window)) {}

WindowModule::~WindowModule() {
  m_window.reset();
  ::dlclose(m_handle);
}

}  // namespace orbiform
