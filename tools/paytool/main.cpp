// paytool: the support engineer's toolbox. `paytool COMMAND ARGS...`; `paytool --help` lists the
// commands, `paytool COMMAND --help` explains one.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command.h"

namespace paytool {
std::vector<Command>& commands() {
  static std::vector<Command> all;
  return all;
}

int unknownOption(const char* command, const std::string& word) {
  std::fprintf(stderr, "paytool %s: unknown option '%s' (paytool %s --help lists the options)\n", command,
               word.c_str(), command);
  return 2;
}
}  // namespace paytool

namespace {

void usage(FILE* out) {
  auto all = paytool::commands();
  std::sort(all.begin(), all.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(out, "usage: paytool COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& c : all) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out, "\n`paytool COMMAND --help` explains a command.\n");
}

// --help or -h among a command's arguments (up to a "--", after which words are the command's).
bool helpAsked(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    usage(stdout);
    return 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : paytool::commands()) {
    if (name != c.name) continue;
    if (helpAsked(args)) {
      std::printf("usage: paytool %s\n", c.usage);
      if (c.help) std::printf("\n%s", c.help);
      return 0;
    }
    return c.run(args);
  }
  std::fprintf(stderr, "paytool: unknown %s '%s' (paytool --help lists the commands)\n",
               name.rfind('-', 0) == 0 ? "option" : "command", argv[1]);
  return 2;
}
