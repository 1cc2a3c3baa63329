// Device events and power: what the emulated hardware did (beeps, sounds, light, idle, reboot,
// halt), kept for the front-end. Events that happen just before a reboot are carried across the
// re-execution in a small file of the root.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sdk.h>

#include "core/frontend.h"
#include "core/private_files.h"
#include "core/terminal.h"
#include "db/database.h"

namespace termsdk {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_events;
std::map<std::string, long> g_posted;
constexpr size_t kMaxEvents = 1000;   // a front-end that never asks must not grow memory for ever

std::string pendingPath() { return options().root + "/events.pending"; }

}  // namespace

void loadPendingEvents() {
  std::ifstream in(pendingPath());
  if (!in) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) g_events.push_back(line);
  }
  in.close();
  ::unlink(pendingPath().c_str());
}

void postDeviceEvent(const std::string& kind, const std::string& detailJson) {
  std::string event = "{\"event\":\"" + jsonEscape(kind) + "\",\"time\":" +
                      std::to_string(static_cast<long long>(std::time(nullptr))) +
                      (detailJson.empty() ? "" : "," + detailJson) + "}";
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_posted[kind];
  if (g_events.size() >= kMaxEvents) g_events.erase(g_events.begin());
  g_events.push_back(event);
}

long deviceEventsPosted(const std::string& kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_posted.find(kind);
  return it == g_posted.end() ? 0 : it->second;
}

std::vector<std::string> takeDeviceEvents() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  out.swap(g_events);
  return out;
}

namespace {

void savePendingEvents() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::ofstream out(pendingPath(), std::ios::trunc);
  for (const auto& e : g_events) out << e << "\n";
  out.close();
  makePrivate(pendingPath());
}

// The first power-off wins; a second one (a halt and a signal at once, say) must not run the
// clean-up or the exit handlers twice, so it waits here for the first to end the process.
void claimPowerOff() {
  static std::atomic<bool> claimed{false};
  if (!claimed.exchange(true)) return;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Nothing may read the terminal's state after the exit handlers free it: the front-ends' threads
// (control-socket clients waiting in "wait", the window) are stopped and joined first, and the
// database is closed so that its last commit is checkpointed and its journal removed.
void releaseDevices() {
  stopFrontEnds();
  db::close();
}

// From the application's own thread the exit handlers may run; from another thread (a signal,
// the window) the application is still running on the main thread, so the process ends without
// them, as a power cut would, once everything it leaves behind is put away.
[[noreturn]] void endProcess(int status) {
  if (::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) std::exit(status);
  std::fflush(nullptr);
  std::_Exit(status);
}

// Re-executes the program with the same arguments, once everything is put away.
[[noreturn]] void startAgain() {
  std::vector<char*> argv;
  std::vector<std::string> args = options().args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  // execv only returns on failure: the terminal cannot come back, so it stays off.
  SdkDebugTrace("SDK", "events.cpp", "startAgain", __LINE__, "re-execution failed; halting");
  endProcess(1);
}

}  // namespace

void haltTerminal() {
  claimPowerOff();
  postDeviceEvent("halt");
  SdkDebugTrace("SDK", "events.cpp", "haltTerminal", __LINE__, "terminal powered off");
  // Leave the front-end a moment to report the halt before the emulated terminal goes dark.
  if (options().frontEnd) std::this_thread::sleep_for(std::chrono::seconds(2));
  savePendingEvents();
  const bool powerOn = waitForPowerOn();
  releaseDevices();
  if (powerOn) startAgain();
  endProcess(0);
}

void stopTerminalOnSignal(int signalNumber) {
  // A halted terminal waiting for its power button ends as it is.
  cancelPowerOnWait();
  claimPowerOff();
  SdkDebugTrace("SDK", "events.cpp", "stopTerminalOnSignal", __LINE__, "signal %d: switching off",
                signalNumber);
  releaseDevices();
  SdkDebugTrace("SDK", "events.cpp", "stopTerminalOnSignal", __LINE__,
                "front-ends stopped, database closed");
  endProcess(0);
}

void rebootTerminal() {
  claimPowerOff();
  postDeviceEvent("reboot");
  SdkDebugTrace("SDK", "events.cpp", "rebootTerminal", __LINE__, "rebooting");
  savePendingEvents();
  releaseDevices();
  startAgain();
}

}  // namespace termsdk
