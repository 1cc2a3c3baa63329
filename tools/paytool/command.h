// paytool commands register themselves: one file per command, with PAYTOOL_COMMAND at its end.
#ifndef PAYTOOL_COMMAND_H
#define PAYTOOL_COMMAND_H

#include <string>
#include <vector>

namespace paytool {

using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;
  const char* usage;
  CommandFn run;
};

std::vector<Command>& commands();

struct Registrar {
  Registrar(const char* name, const char* usage, CommandFn run) {
    commands().push_back({name, usage, run});
  }
};

}  // namespace paytool

#define PAYTOOL_COMMAND(name, usage, fn) \
  static const ::paytool::Registrar paytoolRegistrar_##fn{name, usage, fn}

#endif
