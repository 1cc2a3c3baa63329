// `paytool messages check`: are the message files complete for the code that uses them?
//
// The message numbers the application refers to are found by scanning its sources (src/ by
// default) for these patterns:
//   - a call, on one line and without parentheses in its arguments, of a function whose name
//     contains "UiMessage" with a literal number as its first argument: getUiMessage(52, out),
//     getUiMessageIn(2, 0, out), getUiMessageCopy(30);
//   - the same for the screen and print helpers that take message numbers (kMessageArguments
//     below says which arguments): showTitle(30, 1), showLabelValueRow(33, 39, 2, 0), ...;
//   - a "uimsg:" note in a comment, followed by numbers, for numbers kept in tables or passed on
//     through other functions:  // uimsg: 218 219 220
//   - a named message number: UI_MSG_RESTARTING = 254 (the names of core/ui_message_ids.h);
// Each such number must have a Persian and an English text in uimsg.ini, and every response code
// 0 to 99 must have both in rcmsg.ini; anything missing is listed and the status is 1.
//
// Texts wider than a screen row when drawn with the terminal's display font (a 320-pixel row at
// size 24; a response code's text with its "-NN" after it) are reported as well, without failing:
// a title, a row and a receipt label all share that bound in practice.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "command.h"
#include "core/messages.h"
#include "display/text.h"
#include "ini/ini_file.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] = "messages check [--root DIR] [--src DIR]   (files of DIR/mtd0/res, default res/)";

// Where each number is referred to first, as "file:line".
using References = std::map<int, std::string>;

// Helpers whose arguments (1-based positions) are UI message numbers.
const std::map<std::string, std::set<int>> kMessageArguments = {
    {"showTitle", {1}},         {"showResultTitleMessage", {1}}, {"showMessageRow", {1}},
    {"showLabelValueRow", {1, 2}}, {"messageOnRow", {1}},        {"printLabelledLine", {1}},
    {"printNumbers", {1}},      {"printDateTime", {1}},
};

bool isNumber(const std::string& text) {
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

void scanFile(const fs::path& path, const fs::path& base, References& refs) {
  static const std::regex call(R"((\w+)\s*\(([^()]*)\))");
  static const std::regex note(R"(uimsg:((?:[\s,]+\d+)+))");
  static const std::regex number(R"(\d+)");
  static const std::regex named(R"(\bUI_MSG_\w+\s*=\s*(\d+))");
  std::ifstream in(path);
  std::string line;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    std::string where = fs::relative(path, base).string() + ":" + std::to_string(lineNo);
    for (std::sregex_iterator it(line.begin(), line.end(), call), end; it != end; ++it) {
      std::string name = (*it)[1].str();
      std::set<int> positions;
      if (name.find("UiMessage") != std::string::npos) positions = {1};
      else if (auto found = kMessageArguments.find(name); found != kMessageArguments.end())
        positions = found->second;
      if (positions.empty()) continue;
      std::string arguments = (*it)[2].str();
      int position = 1;
      for (size_t start = 0;; ++position) {
        size_t comma = arguments.find(',', start);
        std::string argument = trimmed(arguments.substr(start, comma - start));
        if (positions.count(position) && isNumber(argument)) refs.emplace(std::stoi(argument), where);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    for (std::sregex_iterator it(line.begin(), line.end(), named), end; it != end; ++it)
      refs.emplace(std::stoi((*it)[1].str()), where);
    for (std::sregex_iterator it(line.begin(), line.end(), note), end; it != end; ++it) {
      std::string list = (*it)[1].str();
      for (std::sregex_iterator n(list.begin(), list.end(), number); n != end; ++n)
        refs.emplace(std::stoi(n->str()), where);
    }
  }
}

References scanSources(const fs::path& src) {
  References refs;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".c"))
      scanFile(entry.path(), src.parent_path(), refs);
  }
  return refs;
}

// The texts of one file by number, read as the terminal reads them (all-digit section names).
struct Texts {
  std::map<int, std::string> persian, english;
};

Texts readTexts(const fs::path& path) {
  Texts texts;
  auto ini = termsdk::IniFile::load(path.string());
  for (int i = 0; i < ini.sectionCount(); ++i) {
    const std::string& name = *ini.sectionName(i);
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    int n = std::stoi(name);
    if (auto v = ini.value(name, "Farsi"); v && !v->empty()) texts.persian[n] = *v;
    if (auto v = ini.value(name, "English"); v && !v->empty()) texts.english[n] = *v;
  }
  return texts;
}

int missingIn(const Texts& texts, const char* file, int n, const std::string& where) {
  int missing = 0;
  for (auto [map, language] : {std::pair{&texts.persian, "Farsi"}, {&texts.english, "English"}}) {
    if (!map->count(n)) {
      std::printf("missing: %s [%d] %s%s%s\n", file, n, language, where.empty() ? "" : ", used at ",
                  where.c_str());
      ++missing;
    }
  }
  return missing;
}

constexpr int kRowWidthPx = 320;
constexpr int kRowFontPx = 24;

int reportWide(const Texts& texts, const char* file, const char* suffix) {
  int wide = 0;
  for (auto [map, language] : {std::pair{&texts.persian, "Farsi"}, {&texts.english, "English"}}) {
    for (const auto& [n, text] : *map) {
      int width = termsdk::text::measure(text + suffix, kRowFontPx).width;
      if (width > kRowWidthPx) {
        std::printf("wide: %s [%d] %s \"%s\" is %d px, the row %d px\n", file, n, language,
                    text.c_str(), width, kRowWidthPx);
        ++wide;
      }
    }
  }
  return wide;
}

int runCheck(const std::vector<std::string>& args) {
  fs::path res = fs::path(PAYTOOL_SOURCE_DIR) / "res", src = fs::path(PAYTOOL_SOURCE_DIR) / "src";
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i].rfind("--", 0) == 0 && args[i] != "--root" && args[i] != "--src") {
      paytool::unknownOption("messages", args[i]);
      return 2;
    }
    if (i + 1 >= args.size() || (args[i] != "--root" && args[i] != "--src")) {
      std::fprintf(stderr, "usage: paytool %s\n", kUsage);
      return 2;
    }
    if (args[i] == "--root") res = fs::path(args[i + 1]) / "mtd0" / "res";
    else src = args[i + 1];
  }
  std::error_code error;
  if (!fs::is_directory(src, error)) {
    std::fprintf(stderr, "paytool: no source folder %s\n", src.c_str());
    return 2;
  }
  for (const char* name : {"uimsg.ini", "rcmsg.ini"}) {
    if (!fs::is_regular_file(res / name, error)) {
      std::printf("missing: %s (no file in %s)\n", name, res.c_str());
      return 1;
    }
  }

  References refs = scanSources(src);
  Texts ui = readTexts(res / "uimsg.ini"), rc = readTexts(res / "rcmsg.ini");
  int missing = 0;
  for (const auto& [n, where] : refs) {
    if (n >= UI_MESSAGE_COUNT) {
      std::printf("missing: uimsg.ini [%d] is past the table (0 to %d), used at %s\n", n,
                  UI_MESSAGE_COUNT - 1, where.c_str());
      ++missing;
      continue;
    }
    missing += missingIn(ui, "uimsg.ini", n, where);
  }
  for (int code = 0; code < RC_MESSAGE_COUNT; ++code) missing += missingIn(rc, "rcmsg.ini", code, "");

  int wide = 0;
  if (termsdk::text::fontsAvailable()) {
    wide = reportWide(ui, "uimsg.ini", "") + reportWide(rc, "rcmsg.ini", "-99");
  } else {
    std::printf("note: no display font found; widths not measured\n");
  }
  std::printf("%zu UI message numbers referred to in %s; %d texts missing, %d wider than a row\n",
              refs.size(), src.c_str(), missing, wide);
  return missing ? 1 : 0;
}

int runMessages(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "check") {
    std::fprintf(stderr, "usage: paytool %s\n", kUsage);
    return 2;
  }
  return runCheck(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace

PAYTOOL_COMMAND_HELP("messages", kUsage,
                     "Checks that every message number the application's sources use has a Persian and an\n"
                     "English text in uimsg.ini, and every response code 0 to 99 in rcmsg.ini; lists what is\n"
                     "missing (status 1) and texts wider than a screen row.\n"
                     "  --root DIR   check the files of DIR/mtd0/res (default the installed res/)\n"
                     "  --src DIR    the application's sources (default this checkout's src/)\n",
                     runMessages);
