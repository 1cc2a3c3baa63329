// The options of the emulated terminal. The table below is the one place an option is named:
// the parser, the usage text and the refusals all read it.
#include "core/command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace termsdk {
namespace {

// Names each row of kOptions for the switch in parseCommandLine; a new option needs a name here, a
// row in the table and a case there.
enum class Opt { Root, Res, GeneratedRes, Headless, Window, Cards, NoFrontend, TimeScale, Snapshots, Help };

struct OptionRow {
  Opt id;
  const char* name;
  const char* alias;   // a short spelling, or nullptr
  const char* value;   // the value's name in the usage text; nullptr for a flag
  const char* help;
};

// Rows appear in the usage text in this order; a row with a value makes the parser take the next
// argument as that value.
const OptionRow kOptions[] = {
    {Opt::Root, "--root", nullptr, "DIR", "the terminal root (default ~/.payterm); made private (0700)"},
    {Opt::Headless, "--headless", nullptr, nullptr, "no window even when a display is present"},
    {Opt::Window, "--window", nullptr, nullptr, "open the window (the control socket runs as well)"},
    {Opt::Cards, "--cards", nullptr, "FILE",
     "the acquirer configuration whose test cards the window offers (default: the simulator's sample)"},
    {Opt::TimeScale, "--time-scale", nullptr, "N",
     "divide every wait, sleep and timer by N (0.01 to 100000; default 1)"},
    {Opt::Snapshots, "--snapshots", nullptr, "DIR",
     "a folder outside the root where the control socket's snapshot may write"},
    {Opt::Res, "--res", nullptr, "DIR", "the resources seeded into mtd0/res (default: the installed res/)"},
    {Opt::GeneratedRes, "--generated-res", nullptr, "DIR", "the bitmaps generated at build time"},
    {Opt::NoFrontend, "--no-frontend", nullptr, nullptr, "neither control socket nor window (tests)"},
    {Opt::Help, "--help", "-h", nullptr, "show this help and exit"},
};

// Matches either the long name or the alias, so "-h" and "--help" find the same row; any other
// word gives nullptr.
const OptionRow* findOption(const std::string& word) {
  for (const OptionRow& row : kOptions)
    if (word == row.name || (row.alias && word == row.alias)) return &row;
  return nullptr;
}

// A number in the time scale's bounds, the whole word; strtod alone takes "inf", "nan", "1e300".
bool parseTimeScale(const std::string& text, double* scale) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // end must reach the terminator, so "5x" is refused; isfinite refuses "inf" and "nan", and the
  // bounds then refuse "0" and "1e300".
  if (!end || *end != '\0' || !std::isfinite(v)) return false;
  if (v < kMinTimeScale || v > kMaxTimeScale) return false;
  *scale = v;
  return true;
}

std::string shortNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// If absolute fails, the given path is normalised as it is; trailing slashes are then stripped
// except for a lone "/", so "/a/b/" becomes "/a/b".
std::string absoluteFolder(const std::string& dir) {
  std::error_code ec;
  fs::path abs = fs::absolute(dir, ec);
  std::string out = (ec ? fs::path(dir) : abs).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string defaultRoot() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME gives "/tmp/.payterm".
  return std::string(home && *home ? home : "/tmp") + "/.payterm";
}

}  // namespace

std::string programName(int argc, char** argv) {
  std::string name = argc > 0 && argv[0] ? argv[0] : "";
  size_t slash = name.find_last_of('/');
  // "/usr/bin/payterm" gives "payterm"; a name ending in '/' leaves nothing, so the result falls
  // back to "payterm".
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name.empty() ? "payterm" : name;
}

CommandLine parseCommandLine(int argc, char** argv, Options* out, std::string* error) {
  Options o;
  o.program = argc > 0 && argv[0] ? argv[0] : "payterm";
  // argv[0] is kept in args as well, so startAgain can hand the whole list back to execv
  // unchanged.
  for (int i = 0; i < argc; ++i) o.args.push_back(argv[i] ? argv[i] : "");
  o.root = defaultRoot();
#ifdef TERMSDK_DEFAULT_RES_DIR
  o.resDir = TERMSDK_DEFAULT_RES_DIR;
#endif
#ifdef TERMSDK_GENERATED_RES_DIR
  o.generatedResDir = TERMSDK_GENERATED_RES_DIR;
#endif
#ifdef TERMSDK_DEFAULT_CARDS_FILE
  o.cardsFile = TERMSDK_DEFAULT_CARDS_FILE;
#endif
  // Kept apart until after the loop, so --headless beats --window in either order.
  bool headlessAsked = false, windowAsked = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i] ? argv[i] : "";
    const OptionRow* row = findOption(word);
    if (!row) {
      *error = word.rfind('-', 0) == 0 ? "unknown option '" + word + "'" : "unexpected argument '" + word + "'";
      return CommandLine::Refused;
    }
    std::string value;
    if (row->value) {
      // The next word is taken even when it starts with '-', so "--root --help" sets the root to
      // "--help"; a missing or empty value refuses.
      if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) {
        *error = word + " needs " + row->value;
        return CommandLine::Refused;
      }
      value = argv[++i];
    }
    // A repeated option overwrites the earlier one: "--root a --root b" keeps b.
    switch (row->id) {
      case Opt::Root: o.root = value; break;
      case Opt::Res: o.resDir = value; break;
      case Opt::GeneratedRes: o.generatedResDir = value; break;
      case Opt::Headless: headlessAsked = true; break;
      case Opt::Window: windowAsked = true; break;
      case Opt::Cards: o.cardsFile = value; break;
      case Opt::NoFrontend: o.frontEnd = false; break;
      case Opt::Snapshots: o.snapshotsDir = absoluteFolder(value); break;
      // Returns at once without writing *out; words after it go unchecked, but an unknown word
      // before it has already refused.
      case Opt::Help: return CommandLine::Help;
      case Opt::TimeScale:
        if (!parseTimeScale(value, &o.timeScale)) {
          *error = "--time-scale takes a number from " + shortNumber(kMinTimeScale) + " to " +
                   shortNumber(kMaxTimeScale) + ", not '" + value + "'";
          return CommandLine::Refused;
        }
        break;
    }
  }
  const char* display = std::getenv("DISPLAY");
  bool haveDisplay = display && *display;
  // With neither flag, a non-empty DISPLAY decides; window and headless always end up opposite.
  o.window = !headlessAsked && (windowAsked || haveDisplay);
  o.headless = !o.window;
  o.root = absoluteFolder(o.root);
  *out = o;
  return CommandLine::Run;
}

std::string usageText(const std::string& program) {
  std::string text = "usage: " + program + " [OPTIONS]\n\n"
                     "Runs the payment terminal on the desktop: a window when a display is present,\n"
                     "always the control socket DIR/control.sock (paytool ctl drives it).\n"
                     "SIGTERM or SIGINT switch it off cleanly.\n\noptions:\n";
  for (const OptionRow& row : kOptions) {
    std::string left = std::string(row.alias ? std::string(row.alias) + ", " : "") + row.name;
    if (row.value) left += std::string(" ") + row.value;
    // Pads the left column to 22 characters with at least one space: "-h, --help" (10 characters)
    // gets 12 spaces, and a longer entry gets a single space.
    text += "  " + left + std::string(left.size() < 22 ? 22 - left.size() : 1, ' ') + row.help + "\n";
  }
  return text;
}

}  // namespace termsdk
