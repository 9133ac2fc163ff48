#include <dlfcn.h>

#include <array>
#include <string>

#include "frontends/window_front_end.h"

namespace orbiform {

namespace {

// Where the module is looked for, in this order: where the install puts it, then where the
// build made it. Both are fixed when the program is built, so nothing outside (the
// environment, the current directory) can choose what code is loaded.
constexpr std::array<const char*, 2> modulePlaces = {ORBIFORM_WINDOW_MODULE_INSTALLED,
                                                     ORBIFORM_WINDOW_MODULE_BUILT};

}  // namespace

std::unique_ptr<WindowModule> WindowModule::open(const std::string& documentPath) {
  for (const char* place : modulePlaces) {
    // Never unloaded: the desktop's libraries may leave handlers behind that outlive the
    // window.
    void* handle = ::dlopen(place, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
      continue;
    }
    // A module of another build has another entry name: its code may not match ours.
    auto* openWindow = reinterpret_cast<OpenWindowFunction*>(::dlsym(handle, openWindowSymbol));
    if (openWindow == nullptr) {
      ::dlclose(handle);
      continue;
    }
    std::unique_ptr<WindowFrontEnd> window(openWindow(documentPath.c_str()));
    if (!window) {
      ::dlclose(handle);
      return nullptr;
    }
    return std::unique_ptr<WindowModule>(new WindowModule(handle, std::move(window)));
  }
  return nullptr;
}

WindowModule::WindowModule(void* handle, std::unique_ptr<WindowFrontEnd> window)
    : m_handle(handle), m_window(std::move(window)) {}

WindowModule::~WindowModule() {
  m_window.reset();
  ::dlclose(m_handle);
}

}  // namespace orbiform
