/*
 * Keeps the emulated terminal's input in one process-wide set of queues under a single mutex.
 * Front-end threads add keys, touches and swipes through push or pushKey, and the application
 * thread takes them through waitKeyPressed, takeTouch and takeSwipe. Those fall back to the test
 * script only when the live queue of that kind is empty. Every key gets a sequence number, and
 * consuming a key records the highest number consumed and the wait count at that moment.
 * waitKeySettled compares that wait count with the current one to tell a front-end whether its key
 * was taken and the application is waiting again.
 */
#include "input/events.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include <sdk/keyboard.h>

#include "core/terminal.h"

namespace termsdk::input {
namespace {

// Bounds so that a flood from a front-end cannot grow memory without end.
constexpr size_t kMaxQueued = 256;

// Each deque is capped at kMaxQueued and a push beyond the cap is dropped without notice; pushKey
// reports the drop by returning seq 0.
struct Queues {
  std::mutex lock;
  std::condition_variable arrived;
  struct Key {
    int code;
    uint64_t seq;
    int64_t pressedMs;
  };
  std::deque<Key> keys;
  bool settleWaits = true;
  // Settling (see waitKeySettled): keys are numbered as they are pushed; the queue remembers the
  // last one taken or flushed, and counts the times the application began to wait for a key with
  // nothing queued.
  uint64_t nextSeq = 1;
  // lastConsumed only grows, and epochAtConsume is the waitEpoch at the latest consumption, so a
  // later empty wait makes waitEpoch exceed it.
  uint64_t lastConsumed = 0;
  uint64_t waitEpoch = 0;
  uint64_t epochAtConsume = 0;
  // Only keys from pushKey get an entry here; keys from push are numbered but never tracked.
  std::map<uint64_t, bool> tracked;  // seq -> taken (true) or flushed (false), once consumed
  std::deque<std::pair<int, int>> touches;
  std::deque<Event> swipes;
  std::deque<Event> script;
  int lastPushedCode = 0;
  int64_t lastPushedMs = 0;
};

Queues& queues() {
  static Queues q;
  return q;
}

// Codes of 31 and above always pass; below that, bit `code` of mask decides. For example, mask 0x6
// lets codes 1 and 2 through and drops code 3.
bool passes(int code, unsigned int mask) { return code >= 31 || ((mask >> code) & 1u); }

// Any consumption, including a masked-out or flushed key, resets epochAtConsume, so settling waits
// for an empty wait after the latest key consumed.
void consumed(Queues& q, uint64_t seq, bool taken) {
  q.lastConsumed = std::max(q.lastConsumed, seq);
  q.epochAtConsume = q.waitEpoch;
  auto it = q.tracked.find(seq);
  if (it != q.tracked.end()) it->second = taken;
}

// Flushed keys count as consumed but not taken, so a settle wait on one of them ends as Dropped.
void consumeAll(Queues& q) {
  while (!q.keys.empty()) {
    consumed(q, q.keys.front().seq, false);
    q.keys.pop_front();
  }
}

// Takes the next scripted event when it is of the asked kind.
bool takeScripted(Queues& q, Kind kind, Event* out) {
  // Only the head is examined: a scripted touch at the front holds back every scripted key behind
  // it until a touch is asked for.
  if (q.script.empty() || q.script.front().kind != kind) return false;
  *out = q.script.front();
  q.script.pop_front();
  return true;
}

}  // namespace

void push(const Event& e) {
  Queues& q = queues();
  {
    std::lock_guard<std::mutex> g(q.lock);
    switch (e.kind) {
      case Kind::Key:
        // Unlike pushKey, this neither tracks the key nor updates lastPushedCode.
        if (q.keys.size() < kMaxQueued) q.keys.push_back({e.code, q.nextSeq++, terminalTickMs()});
        break;
      case Kind::Touch:
        if (q.touches.size() < kMaxQueued) q.touches.emplace_back(e.x, e.y);
        break;
      case Kind::Swipe:
        if (q.swipes.size() < kMaxQueued) q.swipes.push_back(e);
        break;
    }
  }
  // Notified after the lock is released, so a woken waiter does not block on it at once.
  q.arrived.notify_all();
}

void setScript(const std::vector<Event>& events) {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  q.script.assign(events.begin(), events.end());
}

size_t scriptLeft() {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  return q.script.size();
}

void clearAll() {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  consumeAll(q);
  q.touches.clear();
  q.swipes.clear();
  q.script.clear();
}

int waitKey(unsigned int mask, int64_t timeoutMs) { return waitKeyPressed(mask, timeoutMs, nullptr); }

int waitKeyPressed(unsigned int mask, int64_t timeoutMs, int64_t* pressedMs) {
  Queues& q = queues();
  std::unique_lock<std::mutex> g(q.lock);
  // Live keys come first; a live key that fails the mask is consumed as not taken and discarded,
  // and so is a scripted key that fails it.
  auto take = [&]() -> int {
    while (!q.keys.empty()) {
      Queues::Key k = q.keys.front();
      q.keys.pop_front();
      consumed(q, k.seq, passes(k.code, mask));
      if (passes(k.code, mask)) {
        if (pressedMs) *pressedMs = k.pressedMs;
        return k.code;
      }
    }
    Event e;
    while (takeScripted(q, Kind::Key, &e))
      if (passes(e.code, mask)) {
        // A scripted key has no press time, so the time of taking stands in for it.
        if (pressedMs) *pressedMs = terminalTickMs();
        return e.code;
      }
    return 0;
  };
  int code = take();
  if (code) return code;
  ++q.waitEpoch;  // the application now waits with nothing queued: earlier keys have settled
  // Wakes waitKeySettled, whose test depends on waitEpoch.
  q.arrived.notify_all();
  // A zero or negative timeout only looks, yet has already been counted as a wait above.
  if (timeoutMs <= 0) return 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(1, realMsFor(timeoutMs)));
  while (true) {
    // A last take after the timeout catches a key pushed just before it; a spurious wake simply
    // takes nothing and waits again.
    if (q.arrived.wait_until(g, deadline) == std::cv_status::timeout) return take();
    if ((code = take()) != 0) return code;
  }
}

void flushKeys() {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  consumeAll(q);
  q.arrived.notify_all();
}

uint64_t pushKey(int code) {
  Queues& q = queues();
  uint64_t seq;
  {
    std::lock_guard<std::mutex> g(q.lock);
    // A full queue gives seq 0, which waitKeySettled always reports as Pending.
    if (q.keys.size() >= kMaxQueued) return 0;
    seq = q.nextSeq++;
    q.lastPushedCode = code;
    q.lastPushedMs = terminalTickMs();
    q.keys.push_back({code, seq, q.lastPushedMs});
    // Recorded as not taken until waitKeyPressed takes it.
    q.tracked[seq] = false;
  }
  q.arrived.notify_all();
  return seq;
}

uint64_t keyWaitCount() {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  return q.waitEpoch;
}

void enableSettleWaits(bool on) {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  q.settleWaits = on;
  q.arrived.notify_all();
}

Settled waitKeySettled(uint64_t seq, int64_t realTimeoutMs) {
  Queues& q = queues();
  std::unique_lock<std::mutex> g(q.lock);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
  // For example, pushKey gives 5 and the application takes it while waitEpoch is 3, so
  // epochAtConsume becomes 3. The next empty wait raises waitEpoch to 4, and the key is settled.
  auto isSettled = [&] { return seq != 0 && q.lastConsumed >= seq && q.waitEpoch > q.epochAtConsume; };
  q.arrived.wait_until(g, deadline, [&] { return !q.settleWaits || isSettled(); });
  const bool settled = isSettled();
  auto it = q.tracked.find(seq);
  const bool taken = it != q.tracked.end() && it->second;
  // The entry is kept while the key is still queued, so a Pending answer can be followed by
  // another wait on the same seq.
  if (it != q.tracked.end() && q.lastConsumed >= seq) q.tracked.erase(it);
  // Pending is decided before Busy, so a key still queued never reads as Busy.
  if (seq == 0 || q.lastConsumed < seq) return Settled::Pending;
  if (!settled) return Settled::Busy;
  return taken ? Settled::Taken : Settled::Dropped;
}

bool takeTouch(int* x, int* y) {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  if (!q.touches.empty()) {
    *x = q.touches.front().first;
    *y = q.touches.front().second;
    q.touches.pop_front();
    return true;
  }
  Event e;
  if (!takeScripted(q, Kind::Touch, &e)) return false;
  *x = e.x;
  *y = e.y;
  return true;
}

void flushTouches() {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  q.touches.clear();
}

bool takeSwipe(Event* out) {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  if (!q.swipes.empty()) {
    *out = q.swipes.front();
    q.swipes.pop_front();
    return true;
  }
  return takeScripted(q, Kind::Swipe, out);
}

bool lastPushedKey(int* code, int64_t* pressedMs) {
  Queues& q = queues();
  std::lock_guard<std::mutex> g(q.lock);
  // Only pushKey sets this, so keys from push leave it at 0.
  if (!q.lastPushedCode) return false;
  *code = q.lastPushedCode;
  *pressedMs = q.lastPushedMs;
  return true;
}

const char* settledName(Settled s) {
  switch (s) {
    case Settled::Taken: return "taken";
    case Settled::Dropped: return "dropped";
    case Settled::Busy: return "busy";
    case Settled::Pending: return "pending";
  }
  // Reached only for a value outside the enumerators.
  return "pending";
}

int keyCodeForName(const std::string& name) {
  static const struct {
    const char* name;
    int code;
  } kNames[] = {
      {"ENTER", SDK_KEY_ENTER}, {"OK", SDK_KEY_ENTER},         {"CANCEL", SDK_KEY_ESC},
      {"ESC", SDK_KEY_ESC},     {"UP", SDK_KEY_UP},            {"DOWN", SDK_KEY_DOWN},
      {"F1", SDK_KEY_F1},       {"F6", SDK_KEY_F6},            {"F7", SDK_KEY_F7},
      {"CLEAR", SDK_KEY_CLEAR}, {"BACKSPACE", SDK_KEY_BACKSPACE},
  };
  // A single digit maps to its own character code, so "7" gives 55.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
  std::string upper = name;
  // Names match regardless of case: "enter" and "Enter" both give SDK_KEY_ENTER.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const auto& k : kNames)
    if (upper == k.name) return k.code;
  return -1;
}

}  // namespace termsdk::input
