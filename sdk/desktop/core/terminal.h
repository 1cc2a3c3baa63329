// The emulated terminal's shared state inside the desktop SDK: options, the terminal root and its
// path mapping, terminal time (scaled by --time-scale), device.ini, and device events.
//
// Every family of the desktop SDK reaches the host machine through here or through its own
// library; nothing in this file is visible to the application.
#ifndef TERMSDK_CORE_TERMINAL_H
#define TERMSDK_CORE_TERMINAL_H

#include <cstdint>
#include <string>
#include <vector>

namespace termsdk {

struct Options {
  std::string program;              // argv[0] as given, for reboot
  std::vector<std::string> args;    // every argument, for reboot
  std::string root;                 // the terminal root (absolute)
  std::string resDir;               // installed resources seeded into mtd0/res
  std::string generatedResDir;      // resources generated at build time (bitmaps)
  bool headless = true;             // control socket front-end
  bool window = false;              // SDL2 window front-end
  bool frontEnd = true;             // false: no front-end at all (unit tests)
  double timeScale = 1.0;           // every SDK wait, sleep and timer is divided by this
  std::string snapshotsDir;         // --snapshots: a folder outside the root open to snapshots
  std::string cardsFile;            // --cards: the acquirer configuration the window's cards come from
};

// Parses the SDK's own options and brings the emulated terminal up (root, seeding, trace,
// front-end). Safe to call once per process; a second call only answers whether the first worked.
// --help prints the usage and ends the process (0); a bad option prints one line and ends it (2).
// false, with the reason on stderr, when the root cannot be taken (another terminal runs on it).
bool startTerminal(int argc, char** argv);
bool terminalStarted();
const Options& options();

// Maps a terminal path into the root: "/mtd0/res/x" -> "<root>/mtd0/res/x". A relative path is
// taken from the root. ".." components are refused (empty result) so nothing escapes the root.
std::string mapPath(const std::string& terminalPath);
// The terminal's application directory as a terminal path, ending with '/'.
const char* appDirTerminalPath();

// Terminal time: real elapsed time multiplied by the time scale, in milliseconds since start.
int64_t terminalTickMs();
// Sleeps for ms of terminal time (ms / timeScale of real time).
void sleepTerminalMs(int64_t ms);
// Converts a terminal duration into the real duration to wait.
int64_t realMsFor(int64_t terminalMs);

// device.ini in the root: the emulated hardware's state.
std::string deviceValue(const std::string& section, const std::string& key,
                        const std::string& fallback = "");
int deviceInt(const std::string& section, const std::string& key, int fallback);
bool setDeviceValue(const std::string& section, const std::string& key, const std::string& value);

// Device events (beeps, sounds, backlight, contrast, idle, reboot, halt...), kept for the
// front-end's "events" command. detailJson is a JSON object body without braces, may be empty.
void postDeviceEvent(const std::string& kind, const std::string& detailJson = "");
std::vector<std::string> takeDeviceEvents();   // each a complete JSON object
// How many events of a kind were posted since start; the window watches beeps through this
// without taking the events from the control socket.
long deviceEventsPosted(const std::string& kind);

// Power. Each posts its event and does not return. Whichever comes first wins; a later caller
// (another thread) waits for the process to end. Before the process ends the front-ends are
// stopped (every control-socket client answered and joined) and the database is closed.
[[noreturn]] void haltTerminal();
[[noreturn]] void rebootTerminal();
// SIGTERM or SIGINT: the same clean power-off without the halt's pause; the process exits 0.
[[noreturn]] void stopTerminalOnSignal(int signalNumber);

// JSON string escaping for the front-ends and events.
std::string jsonEscape(const std::string& text);

}  // namespace termsdk

#endif
