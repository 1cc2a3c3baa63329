// Device events and power: what the emulated hardware did (beeps, sounds, light, idle, reboot,
// halt), kept for the front-end. Events that happen just before a reboot are carried across the
// re-execution in a small file of the root.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sdk.h>

#include "core/frontend.h"
#include "core/terminal.h"

namespace termsdk {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_events;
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
  if (g_events.size() >= kMaxEvents) g_events.erase(g_events.begin());
  g_events.push_back(event);
}

std::vector<std::string> takeDeviceEvents() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  out.swap(g_events);
  return out;
}

static void savePendingEvents() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::ofstream out(pendingPath(), std::ios::trunc);
  for (const auto& e : g_events) out << e << "\n";
}

void haltTerminal() {
  postDeviceEvent("halt");
  SdkDebugTrace("SDK", "events.cpp", "haltTerminal", __LINE__, "terminal powered off");
  // Leave the front-end a moment to report the halt before the emulated terminal goes dark.
  if (options().frontEnd) std::this_thread::sleep_for(std::chrono::seconds(2));
  savePendingEvents();
  stopFrontEnds();
  std::exit(0);
}

void rebootTerminal() {
  postDeviceEvent("reboot");
  SdkDebugTrace("SDK", "events.cpp", "rebootTerminal", __LINE__, "rebooting");
  savePendingEvents();
  stopFrontEnds();
  std::vector<char*> argv;
  std::vector<std::string> args = options().args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  // execv only returns on failure: the terminal cannot come back, so it stays off.
  SdkDebugTrace("SDK", "events.cpp", "rebootTerminal", __LINE__, "re-execution failed; halting");
  std::exit(1);
}

}  // namespace termsdk
