// device.ini: the emulated hardware's state (model, serial number, SIM, Wi-Fi, signal, battery,
// power, paper). Read on every question so that a hand edit or a control-socket change shows at
// once; written atomically.
#include <cstdlib>
#include <mutex>

#include "core/io_counts.h"
#include "core/terminal.h"
#include "ini/ini_file.h"

namespace termsdk {
namespace {
std::mutex g_deviceMutex;
std::string devicePath() { return options().root + "/device.ini"; }
}  // namespace

std::string deviceValue(const std::string& section, const std::string& key, const std::string& fallback) {
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  io::noteDeviceRead();
  auto v = IniFile::load(devicePath()).value(section, key);
  return v ? *v : fallback;
}

int deviceInt(const std::string& section, const std::string& key, int fallback) {
  std::string v = deviceValue(section, key, "");
  if (v.empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  return end && *end == '\0' ? static_cast<int>(n) : fallback;
}

bool setDeviceValue(const std::string& section, const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  io::noteDeviceRead();
  IniFile ini = IniFile::load(devicePath());
  ini.put(section, key, value);
  return ini.saveAtomically(devicePath());
}

}  // namespace termsdk
