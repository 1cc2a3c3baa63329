/*
 * Per-minute rules of the idle screen and the split of the merchant name. idleMinuteActions turns
 * the advanced minute count and the two timeout settings into the actions due, writing defaults
 * back into zero settings. splitSplashName only measures the name and picks where a second line
 * starts.
 */
#include "app/idle_rules.h"

#include <cstring>

namespace {
constexpr int kDefaultStandbyMinutes = 5;
constexpr int kDefaultTurnoffMinutes = 60;
constexpr int kRecoveryEveryMinutes = 15;
constexpr size_t kOneLineMax = 47;
constexpr size_t kSplitSearchFrom = 48;
constexpr size_t kSplitFallback = 36;
}  // namespace

IdleMinuteActions idleMinuteActions(int minutes, int& standbyTimeout, int& turnoffTimeout) {
  IdleMinuteActions a;
  a.dim = minutes == 1;
  if (standbyTimeout == 0) standbyTimeout = kDefaultStandbyMinutes;
  // A negative standby time divides the count as its positive value would.
  if (minutes % standbyTimeout == 0) {
    ++a.recoveryRuns;
    a.enterIdle = true;
  }
  // A minute that is a multiple of both the standby time and 15 gives two recovery runs; for
  // example, minute 15 with standby 5.
  if (minutes % kRecoveryEveryMinutes == 0) ++a.recoveryRuns;
  if (turnoffTimeout == 0) turnoffTimeout = kDefaultTurnoffMinutes;
  a.halt = minutes == turnoffTimeout;
  return a;
}

SplashNameLines splitSplashName(const char* name) {
  size_t length = name ? std::strlen(name) : 0;
  if (length <= kOneLineMax) return {length, length, false};
  size_t cut = kSplitFallback;
  // Scans from position 48 down to 1, so a space at position 0 is never taken. With no space
  // found, the cut stays at 36.
  for (size_t i = kSplitSearchFrom; i >= 1; --i) {
    if (i < length && name[i] == ' ') {
      cut = i;
      break;
    }
  }
  return {cut, cut, true};
}
