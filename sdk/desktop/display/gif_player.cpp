// GIF animations: one animation plays at a time, on its own thread, until it is ended. Frame
// delays are terminal time, so a raised time scale plays it faster.
#include <sdk/ext.h>

#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/terminal.h"
#include "display/gif_decode.h"
#include "display/screen.h"

namespace ds = termsdk::display;

namespace {

// All fields are read and written under lock, including by the playing thread, and drawNext
// expects its caller to hold it.
struct Player {
  std::mutex lock;
  std::condition_variable wake;
  std::thread thread;
  bool stop = false;
  std::vector<ds::GifFrame> frames;
  int width = 0, height = 0, x = 0, y = 0;
  // Counts frames drawn since start. drawNext takes it modulo the frame count, so with 3 frames a
  // value of 4 draws frame 1 and the animation loops.
  size_t next = 0;

  // The screen is built first so that it outlives the player's thread at exit.
  Player() { ds::brushCount(); }
  ~Player() { end(); }

  void drawNext() {
    if (frames.empty()) return;
    const ds::GifFrame& f = frames[next % frames.size()];
    ds::drawImage(x, y, width, height, f.pixels, width, height);
    ds::brush();
    ++next;
  }

  void end() {
    {
      std::lock_guard<std::mutex> g(lock);
      stop = true;
    }
    wake.notify_all();
    // Joined outside the lock: the thread must retake lock to leave its wait, so holding it here
    // would deadlock.
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> g(lock);
    frames.clear();
    // Reset so that a later start can run a new thread.
    stop = false;
  }
};

Player& player() {
  static Player p;
  return p;
}

}  // namespace

extern "C" {

int sdk3rdImageInit(void) { return SDK_OK; }

int sdk3rdDisplayGIFStart(const char* path, int x, int y) {
  if (!path) return SDK_PARA_ERR;
  Player& p = player();
  // Any running animation is ended before the file is read, so a failed start leaves none playing.
  p.end();
  std::string host = termsdk::mapPath(path);
  std::ifstream file(host, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ds::GifAnimation animation;
  if (host.empty() || (!file.good() && !file.eof()) || !ds::decodeGif(bytes, &animation)) return SDK_ERR;
  std::unique_lock<std::mutex> g(p.lock);
  p.frames = std::move(animation.frames);
  p.width = animation.width;
  p.height = animation.height;
  p.x = x;
  p.y = y;
  p.next = 0;
  p.drawNext();
  if (p.frames.size() > 1) {
    p.thread = std::thread([&p] {
      std::unique_lock<std::mutex> lk(p.lock);
      while (!p.stop) {
        // This is the delay of the frame just drawn, at index next - 1, and adding the size keeps
        // the index from going below zero; next 1 gives frame 0's delay.
        int delay = p.frames[(p.next + p.frames.size() - 1) % p.frames.size()].delayMs;
        // At least 1 ms, so a zero delay still waits.
        auto realMs = std::max<int64_t>(1, termsdk::realMsFor(delay));
        // The wait releases lock, letting end set stop and wake the thread early.
        if (p.wake.wait_for(lk, std::chrono::milliseconds(realMs), [&p] { return p.stop; })) break;
        p.drawNext();
      }
    });
  }
  return SDK_OK;
}

int sdk3rdDisplayGIF(void) {
  Player& p = player();
  std::lock_guard<std::mutex> g(p.lock);
  if (p.frames.empty()) return SDK_ERR;
  p.drawNext();
  return SDK_OK;
}

int sdk3rdDisplayGIFEnd(void) {
  player().end();
  return SDK_OK;
}

}  // extern "C"
