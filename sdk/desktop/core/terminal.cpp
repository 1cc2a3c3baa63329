// Bring-up of the emulated terminal: options, the terminal root and its seeding, terminal time.
#include "core/terminal.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sdk.h>

#include "core/command_line.h"
#include "core/frontend.h"
#include "core/private_files.h"
#include "core/root_lock.h"
#include "core/stop_signals.h"

namespace fs = std::filesystem;

namespace termsdk {
namespace {

Options g_options;
std::atomic<bool> g_started{false};
std::mutex g_startMutex;
const auto g_epoch = std::chrono::steady_clock::now();

// Files of res/ that are not terminal resources.
bool isSeedable(const fs::path& p) {
  std::string name = p.filename().string();
  auto endsWith = [&](const char* suffix) {
    std::string s(suffix);
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  return name != "CMakeLists.txt" && name != "device.ini" && name.rfind('.', 0) != 0 &&
         !endsWith(".cmake") && !endsWith(".ninja");
}

// Files put back into a root that had been seeded before: a missing setting.ini means the
// terminal's own settings are gone, which the trace must say once it is open.
std::vector<std::string> g_restored;

void seedFolder(const std::string& from, const fs::path& to) {
  std::error_code ec;
  if (from.empty() || !fs::is_directory(from, ec)) return;
  const bool seededBefore = fs::exists(to / "setting.ini", ec) || fs::exists(to / "uimsg.ini", ec);
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    if (!entry.is_regular_file(ec) || !isSeedable(entry.path())) continue;
    fs::path target = to / entry.path().filename();
    if (fs::exists(target, ec)) continue;   // a file in the root is never overwritten
    if (fs::copy_file(entry.path(), target, ec) && seededBefore) g_restored.push_back(target.string());
  }
}

std::string defaultRoot() {
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.payterm";
}

// The root holds the PIN pad's keys, the database and the control socket: only its owner may
// enter it or read anything in it, whatever the umask was when it was made.
bool prepareRoot(std::string* error) {
  const Options& o = g_options;
  std::error_code ec;
  makePrivateFolders(o.root);
  if (::chmod(o.root.c_str(), kPrivateFolderMode) != 0) {
    *error = "cannot make the terminal root " + o.root + " private: " + std::strerror(errno);
    return false;
  }
  if (!lockRoot(o.root, error)) return false;
  for (const char* folder : {"mtd0/res", "mtd0/app", "printer", "ped"}) makePrivateFolders(o.root + "/" + folder);
  if (!o.snapshotsDir.empty() && !fs::is_directory(o.snapshotsDir, ec)) makePrivateFolders(o.snapshotsDir);
  seedFolder(o.resDir, fs::path(o.root) / "mtd0" / "res");
  seedFolder(o.generatedResDir, fs::path(o.root) / "mtd0" / "res");
  fs::path device = fs::path(o.root) / "device.ini";
  if (!fs::exists(device, ec) && !o.resDir.empty()) {
    fs::copy_file(fs::path(o.resDir) / "device.ini", device, ec);
  }
  // Copies take their source's mode, and a root from an earlier build may hold wider ones.
  makeTreePrivate(o.root);
  return true;
}

}  // namespace

void loadPendingEvents();   // events.cpp

namespace {

// Every ticket allocates and frees page images of hundreds of kilobytes: left to the allocator's
// defaults they are mapped and unmapped, or the heap grown and trimmed, each time, and the pages
// faulted in again. A few megabytes kept for reuse cost less than that on every print.
void keepFreedMemory() {
  constexpr int kHeapKeptBytes = 8 * 1024 * 1024;
  constexpr int kMappedFromBytes = 4 * 1024 * 1024;  // larger than a whole page of the roll
  mallopt(M_TRIM_THRESHOLD, kHeapKeptBytes);
  mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
}

}  // namespace

bool startTerminal(int argc, char** argv) {
  std::lock_guard<std::mutex> lock(g_startMutex);
  if (g_started) return true;
  const std::string program = programName(argc, argv);
  std::string error;
  switch (parseCommandLine(argc, argv, &g_options, &error)) {
    case CommandLine::Help:
      std::fputs(usageText(program).c_str(), stdout);
      std::exit(0);
    case CommandLine::Refused:
      std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", program.c_str(), error.c_str(),
                   program.c_str());
      std::exit(2);
    case CommandLine::Run:
      break;
  }
  // Before any thread exists, so that every thread inherits the mask and only the watcher sees
  // the signals.
  if (g_options.frontEnd) blockStopSignals();
  if (!prepareRoot(&error)) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return false;
  }
  keepFreedMemory();
  g_started = true;
  loadPendingEvents();
  SdkDebugTrace("SDK", "terminal.cpp", "startTerminal", __LINE__,
                "terminal root %s, time scale %g, front-end %s", g_options.root.c_str(),
                g_options.timeScale,
                !g_options.frontEnd ? "none" : (g_options.window ? "window" : "headless"));
  for (const std::string& file : g_restored)
    SdkDebugTrace("SDK", "terminal.cpp", "startTerminal", __LINE__,
                  "%s was missing: the factory file is in its place, with default settings", file.c_str());
  g_restored.clear();
  if (g_options.frontEnd) {
    watchStopSignals();
    startFrontEnds();
  }
  return true;
}

bool terminalStarted() { return g_started; }
const Options& options() { return g_options; }

std::string mapPath(const std::string& terminalPath) {
  if (terminalPath.empty()) return "";
  fs::path p(terminalPath);
  for (const auto& part : p) {
    if (part == "..") return "";
  }
  std::string root = g_started ? g_options.root : defaultRoot();
  if (terminalPath[0] == '/') return root + terminalPath;
  return root + "/" + terminalPath;
}

const char* appDirTerminalPath() { return "/mtd0/app/"; }

int64_t terminalTickMs() {
  auto real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_epoch);
  return static_cast<int64_t>(real.count() * g_options.timeScale);
}

int64_t realMsFor(int64_t terminalMs) {
  if (terminalMs <= 0) return 0;
  return static_cast<int64_t>(static_cast<double>(terminalMs) / g_options.timeScale);
}

void sleepTerminalMs(int64_t ms) {
  if (ms <= 0) return;
  auto real = std::chrono::duration<double, std::milli>(static_cast<double>(ms) / g_options.timeScale);
  std::this_thread::sleep_for(real);
}

std::string jsonEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

}  // namespace termsdk
