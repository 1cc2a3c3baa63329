// The idle screen's timing rules, kept apart from the screen so that they can be checked minute by
// minute without waiting for real minutes.
#ifndef PAYTERM_APP_IDLE_RULES_H
#define PAYTERM_APP_IDLE_RULES_H

#include <cstddef>

// What the idle loop does when one more idle minute has passed.
struct IdleMinuteActions {
  bool dim = false;          // contrast 0: the first idle minute
  int recoveryRuns = 0;      // checkLastTransactionStatus(1) calls (0, 1 or 2)
  bool enterIdle = false;    // sdkSysEnterIdle(1, 1) after the standby recovery run
  bool halt = false;         // the turn-off time is reached
};

// minutes: the idle-minute count after it was advanced. standbyTimeout and turnoffTimeout are the
// settings; a zero is replaced by its default (5 and 60) in place, as the idle loop keeps it.
IdleMinuteActions idleMinuteActions(int minutes, int& standbyTimeout, int& turnoffTimeout);

// The merchant name on the idle screen: one line up to 47 bytes; a longer name is split at the
// last space at or before position 48 (the space begins the second line), else after 36 bytes.
struct SplashNameLines {
  size_t firstLength;   // bytes of the first line
  size_t secondStart;   // where the second line begins (== length when there is none)
  bool twoLines;
};
SplashNameLines splitSplashName(const char* name);

#endif
