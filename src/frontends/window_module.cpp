#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <string>

#include "frontends/window_front_end.h"

namespace orbiform {

namespace {

// The folder of the running program, from the kernel: never from the environment or the
// current directory, so nothing outside can choose what code is loaded.
std::string programFolder() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) {
    return {};
  }
  std::string folder(path.data(), static_cast<std::size_t>(length));
  folder.erase(folder.find_last_of('/') + 1);
  return folder;
}

}  // namespace

std::unique_ptr<WindowModule> WindowModule::open() {
  const std::string folder = programFolder();
  if (folder.empty()) {
    return nullptr;
  }
  // Never unloaded: the desktop's libraries may leave handlers behind that outlive the window.
  void* handle =
      ::dlopen((folder + windowModuleName).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    return nullptr;
  }
  auto* openWindow = reinterpret_cast<OpenWindowFunction*>(::dlsym(handle, openWindowSymbol));
  std::unique_ptr<WindowFrontEnd> window(openWindow != nullptr ? openWindow() : nullptr);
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
