// Countdown faults: the table of their device.ini keys, and the countdowns themselves.
#include "core/faults.h"
#include "core/file_stamp.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sdk.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/terminal.h"

namespace termsdk::faults {
namespace {

struct Row {
  Countdown which;
  const char* section;    // of device.ini
  const char* key;
  const char* timesKey;   // the repeat count beside it; nullptr: fires once
};

// A new countdown is one row here and one name in the enum.
constexpr Row kRows[] = {
    {Countdown::CutAtCommit, "FAULTS", "CutAtCommit", nullptr},
    {Countdown::CutAtSend, "FAULTS", "CutAtSend", nullptr},
    {Countdown::CutAfterReceive, "FAULTS", "CutAfterReceive", nullptr},
    {Countdown::FailDbWrite, "FAULTS", "FailDbWrite", nullptr},
    {Countdown::FailIniWrite, "FAULTS", "FailIniWrite", nullptr},
    {Countdown::StorageFullAt, "FAULTS", "StorageFullAt", nullptr},
    {Countdown::FailConnect, "LINK", "FailConnectAt", "FailConnectTimes"},
    {Countdown::FailSend, "LINK", "FailSendAt", "FailSendTimes"},
    {Countdown::FailFile, "FAULTS", "FailFileAt", "FailFileTimes"},
};
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

struct State {
  std::string value;   // the device.ini text last read (with the repeat count's)
  int remaining = 0;   // events until it fires; 0 when off
  int times = 1;       // events it fires at, from the one it was armed for
  int repeats = 0;     // events still to fire at after the first
  long counted = 0;
};

std::mutex g_mutex;
State g_states[kRowCount];
bool g_read = false;
FileStamp g_stamp;
bool g_full = false;   // StorageFullAt fired: every write fails until the value changes

int countOf(const std::string& text) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0' || n < 0 || n > 1000000000L) return 0;
  return static_cast<int>(n);
}

int indexOf(Countdown which) {
  for (int i = 0; i < kRowCount; ++i)
    if (kRows[i].which == which) return i;
  return -1;
}

// Re-reads the values when device.ini is not the version read last. Called with g_mutex held.
void refreshLocked() {
  if (!terminalStarted()) return;
  FileStamp now = stampOf(options().root + "/device.ini");
  if (g_read && now == g_stamp) return;
  g_read = true;
  g_stamp = now;
  for (int i = 0; i < kRowCount; ++i) {
    std::string value = deviceValue(kRows[i].section, kRows[i].key, "");
    std::string times = kRows[i].timesKey ? deviceValue(kRows[i].section, kRows[i].timesKey, "") : "";
    if (value + "/" + times == g_states[i].value) continue;
    g_states[i].value = value + "/" + times;
    g_states[i].remaining = countOf(value);
    g_states[i].times = std::max(1, countOf(times));
    g_states[i].repeats = 0;
    if (kRows[i].which == Countdown::StorageFullAt) g_full = false;
    SdkDebugTrace("SDK", "faults.cpp", "refresh", __LINE__, "fault %s=%s: %s", kRows[i].key, value.c_str(),
                  g_states[i].remaining > 0 ? "armed" : "off");
  }
}

// Counts one event; true when it is the one the countdown was armed for. Called with g_mutex held.
bool reachedLocked(Countdown which) {
  int i = indexOf(which);
  if (i < 0) return false;
  State& s = g_states[i];
  ++s.counted;
  if (s.repeats > 0) {
    --s.repeats;
    return true;
  }
  if (s.remaining <= 0 || --s.remaining > 0) return false;
  s.repeats = s.times - 1;
  return true;
}

}  // namespace

bool reached(Countdown which) {
  std::lock_guard<std::mutex> lock(g_mutex);
  refreshLocked();
  return reachedLocked(which);
}

bool writeRefused(Storage kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  refreshLocked();
  bool once;
  if (kind == Storage::Database) {
    if (reachedLocked(Countdown::StorageFullAt)) g_full = true;
    once = reachedLocked(Countdown::FailDbWrite);
  } else if (kind == Storage::Settings) {
    once = reachedLocked(Countdown::FailIniWrite);
  } else {
    once = false;
  }
  return once || g_full;
}

void arm(Countdown which, int n, int times) {
  int i = indexOf(which);
  if (i < 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  refreshLocked();   // so that the device.ini read of the next event does not override this
  g_states[i].remaining = n > 0 ? n : 0;
  g_states[i].times = std::max(1, times);
  g_states[i].repeats = 0;
  if (which == Countdown::StorageFullAt) g_full = false;
}

long counted(Countdown which) {
  int i = indexOf(which);
  if (i < 0) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_states[i].counted;
}

void cutPower() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(137);   // not reached: SIGKILL cannot be caught
}

}  // namespace termsdk::faults
