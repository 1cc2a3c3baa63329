// paytool ctl: sends one command to a running terminal's control socket and prints the answer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "headless/control.h"

namespace {

int runCtl(const std::vector<std::string>& args) {
  std::string root;
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--root" && i + 1 < args.size() && line.empty()) {
      root = args[++i];
    } else {
      line += (line.empty() ? "" : " ") + args[i];
    }
  }
  if (line.empty()) {
    std::fprintf(stderr, "usage: paytool ctl [--root DIR] COMMAND [ARGS...]\n");
    return 2;
  }
  if (root.empty()) {
    const char* home = std::getenv("HOME");
    root = std::string(home ? home : ".") + "/.payterm";
  }
  std::string answer, error;
  if (!termsdk::control::sendCommand(root + "/control.sock", line, &answer, &error)) {
    std::fprintf(stderr, "paytool ctl: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", answer.c_str());
  return answer.find("\"ok\":false") != std::string::npos ? 1 : 0;
}

}  // namespace

PAYTOOL_COMMAND("ctl", "ctl [--root DIR] COMMAND [ARGS...]   send a command to a running terminal", runCtl);
