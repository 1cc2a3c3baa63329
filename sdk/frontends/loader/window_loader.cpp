#include "loader/window_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace termsdk::window {
namespace {

std::atomic<const Entry*> gEntry{nullptr};
std::mutex gLoadLock;

#ifdef TERMSDK_WINDOW_MODULE
// The folder of the SDK library itself: the build and the installation put the module beside it.
std::string sdkLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&load), &info) == 0 || !info.dli_fname) return "";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
#endif

}  // namespace

const Entry* load(std::string* error) {
  std::lock_guard<std::mutex> g(gLoadLock);
  if (const Entry* entry = gEntry.load()) return entry;
#ifdef TERMSDK_WINDOW_MODULE
  const std::string path = sdkLibraryFolder() + TERMSDK_WINDOW_MODULE;
  // Never closed: the window's thread and its exit handler live in the module.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    *error = why ? why : "cannot load " + path;
    return nullptr;
  }
  auto entryOf = reinterpret_cast<EntryFunction>(dlsym(module, kEntrySymbol));
  if (!entryOf) {
    *error = path + " has no " + kEntrySymbol;
    return nullptr;
  }
  gEntry.store(entryOf());
  return gEntry.load();
#else
  *error = "this build has no window (SDL2 was not found)";
  return nullptr;
#endif
}

const Entry* loaded() { return gEntry.load(); }

}  // namespace termsdk::window
