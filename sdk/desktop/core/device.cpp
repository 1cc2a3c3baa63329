// device.ini: the emulated hardware's state (model, serial number, SIM, Wi-Fi, signal, battery,
// power, paper). Kept parsed in memory and read again only when the file is not the version read
// last (every save renames a new file in, and a hand edit changes its time or size), so a hand
// edit or a control-socket change still shows at once; written atomically.
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "core/file_stamp.h"
#include "core/io_counts.h"
#include "core/terminal.h"
#include "ini/ini_file.h"

namespace termsdk {
namespace {

// A file changed within this long of its reading may change again with the same stamp (the file
// system's clock moves in ticks): such a reading is not trusted, and the next question reads again.
constexpr long long kRacyWindowNs = 50LL * 1000 * 1000;

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Cache {
  std::mutex mutex;
  std::string path;   // the root may change between tests of one process
  FileStamp stamp;
  bool loaded = false;
  bool racy = false;
  IniFile ini;
};

Cache& cache() {
  static Cache c;
  return c;
}

// The parsed file, read again when it changed. Called with the cache's mutex held.
const IniFile& currentLocked(Cache& c) {
  const std::string path = options().root + "/device.ini";
  FileStamp now = stampOf(path);
  if (!c.loaded || c.racy || path != c.path || !(now == c.stamp)) {
    io::noteDeviceRead();
    c.ini = IniFile::load(path);
    c.path = path;
    c.stamp = now;
    c.loaded = true;
    c.racy = now.exists && now.mtimeNs + kRacyWindowNs >= nowNs();
  }
  return c.ini;
}

}  // namespace

std::string deviceValue(const std::string& section, const std::string& key, const std::string& fallback) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto v = currentLocked(c).value(section, key);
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
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  IniFile ini = currentLocked(c);
  auto old = ini.value(section, key);
  if (old && *old == value) return true;   // nothing to write
  if (!ini.put(section, key, value)) return false;
  if (!ini.saveAtomically(c.path, FileHome::Bench)) return false;
  c.loaded = false;   // read the saved file back at the next question, with its new stamp
  return true;
}

}  // namespace termsdk
