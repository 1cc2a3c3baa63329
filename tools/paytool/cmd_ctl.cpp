// paytool ctl: sends one command to a running terminal's control socket and prints the answer.
// It never waits for ever: the answer must come within the command's own time (a wait's MS) and a
// margin, or within --timeout.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "headless/control.h"

namespace {

// This single-line usage is also printed on stderr when no command follows the options.
const char kUsage[] = "ctl [--root DIR] [--timeout SECONDS] COMMAND [ARGS...]   send a command to a running terminal";

// This help is registered with the usage below. The control socket is always root +
// "/control.sock".
const char kHelp[] =
    "Sends one command line to the control socket DIR/control.sock of a running terminal and prints\n"
    "its JSON answer. Exit status 0 when the answer says ok, 1 when it refuses or no answer comes, 2\n"
    "for a bad command line.\n"
    "\n"
    "options (before COMMAND):\n"
    "  --root DIR           the terminal root (default ~/.payterm)\n"
    "  --timeout SECONDS    how long to wait for the answer (default: a wait's MS and 30 s more;\n"
    "                       30 s for the other commands)\n"
    "  --                   the words after it are the command, even when they start with '-'\n"
    "  -h, --help           show this help\n"
    "\n"
    "commands:\n"
    "  key NAME             0-9, ENTER, CANCEL, UP, DOWN, F1, F6, F7, CLEAR, BACKSPACE\n"
    "  type DIGITS          the keys of a digit text, one after another\n"
    "  touch X Y            a touch at a point of the 320x240 screen\n"
    "  swipe TRACK2         swipes a card\n"
    "  screen [--drawn]     the title and rows shown now\n"
    "  wait [--drawn] REGEX MS\n"
    "                       waits until the title or a row matches (POSIX extended expression;\n"
    "                       no back-references)\n"
    "  snapshot FILE.png    writes the screen to a new PNG file inside the root (a relative FILE is\n"
    "                       taken from it) or inside the terminal's --snapshots folder\n"
    "  tickets [--drawn]    the tickets printed since start\n"
    "                       screen, wait and tickets give a Persian row as it is read (its numbers\n"
    "                       left to right); --drawn gives it in the order it was drawn\n"
    "  events               beeps, sounds, reboots, halts since the last call\n"
    "  device KEY VALUE     paper, power, battery, sim, wifi, signal\n"
    "  clock YYYYMMDDhhmmss sets the terminal clock (years 2000 to 2099)\n";

// Options are read until the first word that does not start with '-', or until "--". The remaining
// words are joined with single spaces into one command line. The exit code is 2 for a bad command
// line, 1 for a send failure or a refusal, and 0 otherwise.
int runCtl(const std::vector<std::string>& args) {
  std::string root;
  int timeoutMs = 0;
  size_t i = 0;
  // rfind("-", 0) == 0 tests whether the word starts with '-', so a lone "-" is taken as an
  // unknown option.
  for (; i < args.size() && args[i].rfind("-", 0) == 0; ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    // This check comes before args[++i], so the value is never read past the end of args.
    if ((a == "--root" || a == "--timeout") && i + 1 >= args.size()) {
      std::fprintf(stderr, "paytool ctl: %s needs a value\n", a.c_str());
      return 2;
    }
    if (a == "--root") {
      root = args[++i];
    } else if (a == "--timeout") {
      const std::string& v = args[++i];
      char* end = nullptr;
      // The limits 1 to 3600 keep seconds * 1000 within int, at most 3,600,000. "10s" is refused
      // because end stops at 's'.
      long seconds = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "paytool ctl: --timeout takes 1 to 3600 seconds, not '%s'\n", v.c_str());
        return 2;
      }
      timeoutMs = static_cast<int>(seconds * 1000);
    } else {
      return paytool::unknownOption("ctl", a);
    }
  }
  std::string line;
  // For example, {"wait", "Main", "5000"} becomes "wait Main 5000".
  for (; i < args.size(); ++i) line += (line.empty() ? "" : " ") + args[i];
  if (line.empty()) {
    std::fprintf(stderr, "usage: paytool %s\n", kUsage);
    return 2;
  }
  // Without HOME set, the root is ./.payterm.
  if (root.empty()) {
    const char* home = std::getenv("HOME");
    root = std::string(home ? home : ".") + "/.payterm";
  }
  std::string answer, error;
  // A timeoutMs of 0, meaning no --timeout was given, is passed on to sendCommand as it is.
  if (!termsdk::control::sendCommand(root + "/control.sock", line, &answer, &error, timeoutMs)) {
    std::fprintf(stderr, "paytool ctl: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", answer.c_str());
  // A refusal is found only by the exact text "ok":false with no space between. Any other answer,
  // once printed, exits with 0.
  return answer.find("\"ok\":false") != std::string::npos ? 1 : 0;
}

}  // namespace

// This registers runCtl as the "ctl" command, with its usage and help texts.
PAYTOOL_COMMAND_HELP("ctl", kUsage, kHelp, runCtl);
