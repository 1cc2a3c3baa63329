// paytool: the support engineer's toolbox. `paytool COMMAND ARGS...`; `paytool help` lists them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command.h"

namespace paytool {
std::vector<Command>& commands() {
  static std::vector<Command> all;
  return all;
}
}  // namespace paytool

static int usage(FILE* out) {
  auto all = paytool::commands();
  std::sort(all.begin(), all.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(out, "usage: paytool COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& c : all) std::fprintf(out, "  %s\n", c.usage);
  return out == stdout ? 0 : 2;
}

int main(int argc, char** argv) {
  if (argc < 2) return usage(stderr);
  std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") return usage(stdout);
  for (const auto& c : paytool::commands()) {
    if (name == c.name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "paytool: unknown command '%s'\n", argv[1]);
  return usage(stderr);
}
