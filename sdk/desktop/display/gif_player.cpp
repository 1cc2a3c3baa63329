// GIF animations: one animation plays at a time, on its own thread, until it is ended. Frame
// delays are terminal time, so a raised time scale plays it faster.
#include <sdk/ext.h>

#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/terminal.h"
#include "display/screen.h"

namespace ds = termsdk::display;

namespace {

struct Frame {
  std::vector<uint16_t> pixels;  // the whole canvas after this frame
  int delayMs = 100;
};

// Decodes every frame into full canvases, applying transparency and disposal.
bool decodeGif(const std::string& hostPath, int* width, int* height, std::vector<Frame>* frames) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(hostPath.c_str(), &error);
  if (!gif) return false;
  if (DGifSlurp(gif) != GIF_OK || gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > 2048 ||
      gif->SHeight > 2048 || gif->ImageCount <= 0) {
    DGifCloseFile(gif, &error);
    return false;
  }
  const int w = gif->SWidth, h = gif->SHeight;
  std::vector<uint16_t> canvas(static_cast<size_t>(w) * h, 0xFFFF);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    gcb.DelayTime = 10;
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    std::vector<uint16_t> before = canvas;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; map && y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x, cy = d.Top + y;
        if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
        int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        canvas[static_cast<size_t>(cy) * w + cx] = ds::rgb565(c.Red, c.Green, c.Blue);
      }
    }
    frames->push_back({canvas, gcb.DelayTime > 0 ? gcb.DelayTime * 10 : 100});
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) canvas = before;
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(0, d.Top); y < std::min(h, d.Top + d.Height); ++y)
        for (int x = std::max(0, d.Left); x < std::min(w, d.Left + d.Width); ++x)
          canvas[static_cast<size_t>(y) * w + x] = 0xFFFF;
    }
  }
  *width = w;
  *height = h;
  DGifCloseFile(gif, &error);
  return true;
}

struct Player {
  std::mutex lock;
  std::condition_variable wake;
  std::thread thread;
  bool stop = false;
  std::vector<Frame> frames;
  int width = 0, height = 0, x = 0, y = 0;
  size_t next = 0;

  // The screen is built first so that it outlives the player's thread at exit.
  Player() { ds::brushCount(); }
  ~Player() { end(); }

  void drawNext() {
    if (frames.empty()) return;
    const Frame& f = frames[next % frames.size()];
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
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> g(lock);
    frames.clear();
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
  p.end();
  std::string host = termsdk::mapPath(path);
  std::vector<Frame> frames;
  int w = 0, h = 0;
  if (host.empty() || !decodeGif(host, &w, &h, &frames)) return SDK_ERR;
  std::unique_lock<std::mutex> g(p.lock);
  p.frames = std::move(frames);
  p.width = w;
  p.height = h;
  p.x = x;
  p.y = y;
  p.next = 0;
  p.drawNext();
  if (p.frames.size() > 1) {
    p.thread = std::thread([&p] {
      std::unique_lock<std::mutex> lk(p.lock);
      while (!p.stop) {
        int delay = p.frames[(p.next + p.frames.size() - 1) % p.frames.size()].delayMs;
        auto realMs = std::max<int64_t>(1, termsdk::realMsFor(delay));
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
