// paytool commands register themselves: one file per command, with PAYTOOL_COMMAND at its end.
// `paytool COMMAND --help` prints the usage line and the command's help text (PAYTOOL_COMMAND_HELP)
// and exits 0; a command refuses an option it does not know with unknownOption().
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
  const char* help;   // what it does and its options, for --help; may be nullptr
};

std::vector<Command>& commands();

struct Registrar {
  Registrar(const char* name, const char* usage, CommandFn run, const char* help = nullptr) {
    commands().push_back({name, usage, run, help});
  }
};

// Prints "paytool COMMAND: unknown option 'WORD' ..." on one line; returns the exit status 2.
int unknownOption(const char* command, const std::string& word);

}  // namespace paytool

#define PAYTOOL_COMMAND(name, usage, fn) \
  static const ::paytool::Registrar paytoolRegistrar_##fn{name, usage, fn}
#define PAYTOOL_COMMAND_HELP(name, usage, help, fn) \
  static const ::paytool::Registrar paytoolRegistrar_##fn{name, usage, fn, help}

#endif
