// The emulated terminal's input: keys, touches and card swipes.
//
// Front-ends (the control socket thread, the window) push events; the application thread takes
// them through the SDK calls. Tests can also hand over a script: its events are given one at a
// time, each only when the application asks for that kind of event and nothing live is waiting,
// and flushes never drop them, so a dialog can be driven key by key from a single thread.
#ifndef TERMSDK_INPUT_EVENTS_H
#define TERMSDK_INPUT_EVENTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace termsdk::input {

enum class Kind { Key, Touch, Swipe };

struct Event {
  Kind kind = Kind::Key;
  int code = 0;           // key code
  int x = 0, y = 0;       // touch point
  std::string track2;     // swipe
  bool readable = true;   // false: a swipe the reader could not read

  static Event key(int code) { return {Kind::Key, code, 0, 0, {}, true}; }
  static Event touch(int x, int y) { return {Kind::Touch, 0, x, y, {}, true}; }
  static Event swipe(const std::string& track2, bool readable = true) {
    return {Kind::Swipe, 0, 0, 0, track2, readable};
  }
};

// From the front-ends.
void push(const Event& event);
// Replaces the script (see above).
void setScript(const std::vector<Event>& events);
size_t scriptLeft();
// Drops everything: live events and script (tests, power-on).
void clearAll();

// For the SDK calls. waitKey waits up to timeoutMs of terminal time (0 only looks) and returns
// the key code, or 0. Keys whose code is below 31 and whose bit is not in mask are dropped.
int waitKey(unsigned int mask, int64_t timeoutMs);
// As waitKey; *pressedMs receives the terminal time the key was pressed (pushed by a front-end),
// or the time it was taken for a scripted key. Multi-tap letters count from the press, as on a
// real keypad, however long the application took to come for the key.
int waitKeyPressed(unsigned int mask, int64_t timeoutMs, int64_t* pressedMs);
void flushKeys();
bool takeTouch(int* x, int* y);
void flushTouches();
bool takeSwipe(Event* out);

// A front-end's key press that it can follow: pushKey numbers the key (0 when the queue is full)
// and waitKeySettled waits, at most realTimeoutMs of real time, until the application has taken
// the key (or flushed it) and is waiting for input again, so a script's next key meets a terminal
// that is ready for it rather than one still drawing (and about to flush) the next screen.
enum class Settled {
  Taken,    // taken, and the application waits for input again
  Dropped,  // flushed without being read
  Busy,     // taken or flushed, but the application has not come back to waiting yet
  Pending,  // still queued
};
uint64_t pushKey(int code);
Settled waitKeySettled(uint64_t seq, int64_t realTimeoutMs);
// While off, every settle wait (those running and new ones) ends at once: a front-end that stops
// does not sit out a key's settling.
void enableSettleWaits(bool on);
const char* settledName(Settled s);
// The last key a front-end pushed and when (terminal time); false when none was.
bool lastPushedKey(int* code, int64_t* pressedMs);
// How many times the application has begun to wait for a key with none queued: a front-end that
// sees it grow knows the screen in front was drawn whole and now waits for the person.
uint64_t keyWaitCount();

// Key names of the control socket and the window ("ENTER", "F1", "7", ...); -1 when unknown.
int keyCodeForName(const std::string& name);

}  // namespace termsdk::input

#endif
