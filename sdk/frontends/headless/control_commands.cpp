// The commands of the control socket. Each answers one JSON object; nothing a client sends is
// handed to a shell or used as a path outside the snapshot it asks for.
#include <fcntl.h>
#include <unistd.h>

#include <sdk/clock.h>
#include <sdk/ini.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "core/terminal.h"
#include "display/screen.h"
#include "display/text.h"
#include "headless/control.h"
#include "headless/device_keys.h"
#include "headless/screen_pattern.h"
#include "input/events.h"
#include "input/line_editor.h"

namespace fs = std::filesystem;

namespace termsdk::control {
namespace {

std::atomic<TicketsSource> ticketsSource{nullptr};

std::string ok(const std::string& body = "") {
  return body.empty() ? "{\"ok\":true}" : "{\"ok\":true," + body + "}";
}

std::string refuse(const std::string& why) {
  return "{\"ok\":false,\"error\":\"" + jsonEscape(why) + "\"}";
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The rest of the line after the first n words, for arguments that may hold blanks.
std::string restAfter(const std::string& line, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return "";
  }
  at = line.find_first_not_of(" \t", at);
  return at == std::string::npos ? "" : line.substr(at);
}

bool toInt(const std::string& s, int* out) {
  if (s.empty() || s.size() > 9) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  *out = std::atoi(s.c_str());
  return true;
}

// The language the application is set to: MISC Language of setting.ini, else read off the screen.
int currentLanguage() {
  if (SdkIni* ini = sdkIniLoad("/mtd0/res/setting.ini")) {
    char value[SDK_INI_VALUE_MAX] = "";
    int got = sdkIniGetKeyValue(ini, "MISC", "Language", value);
    sdkIniClose(ini);
    if (got > 0) return std::atoi(value) == 1 ? 1 : 0;
  }
  display::Model m = display::model();
  return text::hasArabicScript(m.title) ? 0 : 1;
}

// screen, wait and tickets answer in reading order; "--drawn" after the command gives the texts
// in the order they were drawn (a right-to-left row's numbers reversed).
constexpr const char* kDrawnOption = "--drawn";

display::Order orderOf(const std::vector<std::string>& w) {
  return w.size() > 1 && w[1] == kDrawnOption ? display::Order::Drawn : display::Order::Reading;
}

std::string screenBody(display::Order order) { return display::modelJson(currentLanguage(), order); }

bool screenMatches(const ScreenPattern& pattern, display::Order order) {
  display::Model m = display::model(order);
  if (pattern.search(m.title)) return true;
  for (const auto& item : m.items)
    if (pattern.search(item.text)) return true;
  return false;
}

// A key command answers once the application has taken the key and waits for input again (or
// after kSettleMs), so that a script's next key is not lost in a flush of the screen being drawn.
constexpr int kSettleMs = 2000;

std::string cmdKey(const std::vector<std::string>& w) {
  if (w.size() != 2) return refuse("usage: key NAME");
  int code = input::keyCodeForName(w[1]);
  if (code < 0) return refuse("unknown key '" + w[1] + "'");
  uint64_t seq = input::pushKey(code);
  if (!seq) return refuse("key queue full");
  input::Settled settled = input::waitKeySettled(seq, kSettleMs);
  return ok("\"key\":" + std::to_string(code) + ",\"settled\":\"" + input::settledName(settled) + "\"");
}

// type TEXT: the keys a person would press for TEXT in the dialog in front: digits as they are in
// a digit dialog (or a menu), every character by repeated presses of its key in a letter editor,
// waiting out the multi-tap pause between two characters of one key. Everything is checked before
// the first key is pressed, so a refused text leaves the dialog as it was.
std::string cmdType(const std::string& line) {
  std::string text = restAfter(line, 1);
  text.erase(text.find_last_not_of("\r\n") + 1);
  if (text.empty()) return refuse("usage: type TEXT");
  bool digitsOnly = true;
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return refuse("type takes printable text only");
    if (c < '0' || c > '9') digitsOnly = false;
  }
  input::EditorInFront editor = input::editorInFront();
  // A letter editor may still be on its way (its prompt drawn, the editor not yet waiting).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
  while (!digitsOnly && !(editor.open && editor.letters) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    editor = input::editorInFront();
  }
  struct Press {
    int key;
    int count;
  };
  std::vector<Press> presses;
  for (char c : text) {
    int key = 0, count = 0;
    if (editor.open && editor.letters) count = input::tapsFor(c, &key);
    else if (c >= '0' && c <= '9') key = c, count = 1;
    if (count == 0) {
      if (editor.open && editor.letters) return refuse(std::string("the dialog in front cannot take '") + c + "'");
      if (!editor.open) return refuse(std::string("no letter editor in front: digits only, not '") + c + "'");
      return refuse(std::string("the dialog in front takes digits only, not '") + c + "'");
    }
    presses.push_back({key, count});
  }
  if (editor.open && static_cast<int>(text.size()) > editor.room)
    return refuse("the dialog in front takes " + std::to_string(editor.room) + " more characters");
  // Each character settles before the next; once one is left unread the rest are only queued.
  bool reading = true;
  int pressed = 0;
  for (const Press& p : presses) {
    int lastKey = 0;
    int64_t lastMs = 0;
    if (editor.letters && input::lastPushedKey(&lastKey, &lastMs) && lastKey == p.key) {
      int64_t wait = input::LineEditor::kMultiTapMs + 1 - (terminalTickMs() - lastMs);
      if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(realMsFor(wait) + 1));
    }
    uint64_t seq = 0;
    for (int i = 0; i < p.count; ++i) {
      if (!(seq = input::pushKey(p.key))) return refuse("key queue full");
      ++pressed;
    }
    if (reading) reading = input::waitKeySettled(seq, kSettleMs) != input::Settled::Pending;
    if (serverStopping()) break;
  }
  return ok("\"keys\":" + std::to_string(pressed));
}

std::string cmdTouch(const std::vector<std::string>& w) {
  int x = 0, y = 0;
  if (w.size() != 3 || !toInt(w[1], &x) || !toInt(w[2], &y)) return refuse("usage: touch X Y");
  if (x < 0 || y < 0 || x >= display::kWidth || y >= display::kHeight)
    return refuse("touch outside the 320x240 screen");
  input::push(input::Event::touch(x, y));
  return ok();
}

std::string cmdSwipe(const std::vector<std::string>& w) {
  if (w.size() == 1) {  // a swipe the reader cannot read
    input::push(input::Event::swipe("", false));
    return ok("\"readable\":false");
  }
  if (w.size() != 2 || w[1].size() > 40) return refuse("usage: swipe TRACK2 (at most 40 characters)");
  for (char c : w[1])
    if (c < 0x20 || c > 0x7E) return refuse("track 2 holds printable characters only");
  input::push(input::Event::swipe(w[1]));
  return ok();
}

// A screen is drawn piece by piece (a menu's title, then its rows), so the screen a wait matched
// is read once it has settled: the application has gone back to waiting for a key, or nothing on
// the screen has changed for kQuietMs. Should the screen move on to one the pattern no longer
// matches meanwhile, the last matching screen is the answer.
constexpr int kQuietMs = 300;
constexpr int kSettleCapMs = 2000;

std::string settledScreenBody(const ScreenPattern& pattern, display::Order order) {
  using Clock = std::chrono::steady_clock;
  const uint64_t keyWaitsAtMatch = input::keyWaitCount();
  std::string body = screenBody(order);
  const auto cap = Clock::now() + std::chrono::milliseconds(kSettleCapMs);
  auto lastChange = Clock::now();
  while (Clock::now() < cap && !serverStopping()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string now = screenBody(order);
    if (now != body) {
      if (!screenMatches(pattern, order)) break;
      body = std::move(now);
      lastChange = Clock::now();
      continue;
    }
    if (input::keyWaitCount() != keyWaitsAtMatch) break;
    if (Clock::now() - lastChange >= std::chrono::milliseconds(kQuietMs)) break;
  }
  return body;
}

std::string cmdWait(const std::string& line, const std::vector<std::string>& w) {
  const display::Order order = orderOf(w);
  const int skip = order == display::Order::Drawn ? 2 : 1;
  int ms = 0;
  if (static_cast<int>(w.size()) < skip + 2 || !toInt(w.back(), &ms) || ms < 0)
    return refuse("usage: wait [--drawn] REGEX MS");
  // The pattern is everything between the command and the time, so it may hold blanks.
  std::string pattern = restAfter(line, skip);
  pattern.erase(pattern.find_last_not_of(" \t\r") + 1);
  pattern.erase(pattern.find_last_of(" \t"));
  pattern.erase(pattern.find_last_not_of(" \t") + 1);
  ScreenPattern compiled;
  std::string why;
  if (!compiled.compile(pattern, &why)) return refuse("bad pattern '" + pattern + "': " + why);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(ms, kMaxWaitMs));
  while (true) {
    if (screenMatches(compiled, order)) return ok(settledScreenBody(compiled, order));
    if (std::chrono::steady_clock::now() >= deadline) break;
    // The process may free the screen once the server has stopped: answer before it does.
    if (serverStopping()) return refuse("the terminal is switching off");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "{\"ok\":false,\"error\":\"no match for '" + jsonEscape(pattern) + "'\"," + screenBody(order) + "}";
}

// The screen as PNG into fd. The image is made inside the root (the encoder writes a temporary
// file beside its target and renames it, which must not happen in a folder others may write)
// and copied into the file the snapshot took for itself.
bool writeScreenPng(int fd, std::string* error) {
  static std::atomic<unsigned> serial{0};
  const std::string temp = options().root + "/.snapshot-" + std::to_string(::getpid()) + "-" +
                           std::to_string(serial++) + ".png";
  if (!display::writePng(temp, error)) return false;
  int in = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  bool copied = in >= 0;
  char buffer[16384];
  for (ssize_t n; copied && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    copied = n > 0 && ::write(fd, buffer, static_cast<size_t>(n)) == n;
  }
  if (in >= 0) ::close(in);
  ::unlink(temp.c_str());
  copied = copied && ::fsync(fd) == 0;
  if (!copied) *error = std::string("cannot write the snapshot: ") + std::strerror(errno);
  return copied;
}

// Whether folder (canonical) is base (canonical) or lies below it.
bool isWithin(const fs::path& folder, const std::string& base) {
  if (base.empty()) return false;
  std::error_code ec;
  fs::path b = fs::canonical(base, ec);
  if (ec) return false;
  return std::mismatch(folder.begin(), folder.end(), b.begin(), b.end()).second == b.end();
}

// A snapshot only ever adds a new .png file, in a folder inside the root or inside the folder
// given with --snapshots: it must never replace the database, a key slot or a setting, nor write
// anywhere else on the host machine.
std::string cmdSnapshot(const std::string& line) {
  std::string file = restAfter(line, 1);
  if (file.empty()) return refuse("usage: snapshot FILE.png");
  fs::path path(file);
  if (path.is_relative()) path = fs::path(options().root) / path;
  if (path.extension() != ".png" || path.stem().empty())
    return refuse("a snapshot is a new .png file: " + file);
  std::error_code ec;
  // Symbolic links in the folder are resolved before the check, so none leads out.
  fs::path folder = fs::canonical(path.parent_path(), ec);
  if (ec || !fs::is_directory(folder, ec))
    return refuse("no folder " + path.parent_path().string() + " for the snapshot");
  if (!isWithin(folder, options().root) && !isWithin(folder, options().snapshotsDir))
    return refuse("a snapshot goes inside the terminal root or the --snapshots folder, not " + folder.string());
  fs::path target = folder / path.filename();
  // Taking the name exclusively is what keeps an existing file (or a link planted in its place)
  // from being written over.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return refuse(target.string() + " exists: a snapshot never replaces a file");
    return refuse("cannot create " + target.string() + ": " + std::strerror(errno));
  }
  std::string error;
  bool written = writeScreenPng(fd, &error);
  ::close(fd);
  if (!written) {
    ::unlink(target.c_str());
    return refuse(error);
  }
  return ok("\"file\":\"" + jsonEscape(target.string()) + "\"");
}

std::string cmdEvents() {
  std::string list;
  for (const std::string& e : takeDeviceEvents()) list += (list.empty() ? "" : ",") + e;
  return ok("\"events\":[" + list + "]");
}

std::string cmdDevice(const std::vector<std::string>& w) {
  if (w.size() != 3) return refuse("usage: device KEY VALUE (KEY: " + deviceKeyNames() + ")");
  const DeviceKey* row = findDeviceKey(w[1]);
  if (!row) return refuse("unknown device value '" + w[1] + "' (known: " + deviceKeyNames() + ")");
  if (!deviceValueAccepted(*row, w[2]))
    return refuse("device " + w[1] + " takes " + std::to_string(row->lowest) + " to " +
                  std::to_string(row->highest) + " (" + row->meaning + "), not '" + w[2] + "'");
  if (!setDeviceValue(row->section, row->key, w[2]))
    return refuse("cannot set " + std::string(row->section) + "." + row->key);
  return ok("\"section\":\"" + std::string(row->section) + "\",\"key\":\"" + row->key +
            "\",\"value\":\"" + w[2] + "\"");
}

std::string cmdClock(const std::vector<std::string>& w) {
  if (w.size() != 2 || w[1].size() != 14 || w[1].find_first_not_of("0123456789") != std::string::npos)
    return refuse("usage: clock YYYYMMDDhhmmss");
  // The terminal's clock keeps two digits of the year: another century would be set as this one.
  if (w[1].compare(0, 2, "20") != 0) return refuse("the terminal clock holds the years 2000 to 2099, not " + w[1].substr(0, 4));
  unsigned char bcd[6];
  for (int i = 0; i < 6; ++i) {
    const char* p = w[1].c_str() + 2 + 2 * i;
    bcd[i] = static_cast<unsigned char>(((p[0] - '0') << 4) | (p[1] - '0'));
  }
  if (sdkSetRtc(bcd) != 1) return refuse("not a valid date and time: " + w[1]);
  return ok();
}

}  // namespace

void setTicketsSource(TicketsSource source) { ticketsSource = source; }

std::string execute(const std::string& line) {
  std::vector<std::string> w = words(line);
  if (w.empty()) return refuse("empty command");
  const std::string& c = w[0];
  if (c == "key") return cmdKey(w);
  if (c == "type") return cmdType(line);
  if (c == "touch") return cmdTouch(w);
  if (c == "swipe") return cmdSwipe(w);
  if (c == "screen") {
    if (w.size() > 2 || (w.size() == 2 && w[1] != kDrawnOption)) return refuse("usage: screen [--drawn]");
    return ok(screenBody(orderOf(w)));
  }
  if (c == "wait") return cmdWait(line, w);
  if (c == "snapshot") return cmdSnapshot(line);
  if (c == "tickets") {
    if (w.size() > 2 || (w.size() == 2 && w[1] != kDrawnOption)) return refuse("usage: tickets [--drawn]");
    TicketsSource source = ticketsSource.load();
    const bool reading = orderOf(w) == display::Order::Reading;
    return ok("\"tickets\":" + (source ? source(reading) : std::string("[]")));
  }
  if (c == "events") return cmdEvents();
  if (c == "device") return cmdDevice(w);
  if (c == "clock") return cmdClock(w);
  return refuse("unknown command '" + c + "'");
}

}  // namespace termsdk::control
