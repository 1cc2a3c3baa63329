// The emulated terminal's command line: the options every program on the desktop SDK takes
// (payterm, payterm-2.1.1, the SDK's tests), their usage text, and the checks that refuse a bad
// value before anything touches the terminal root.
#ifndef TERMSDK_CORE_COMMAND_LINE_H
#define TERMSDK_CORE_COMMAND_LINE_H

#include <string>

#include "core/terminal.h"

namespace termsdk {

enum class CommandLine { Run, Help, Refused };

// Fills *out from argv. Help: --help or -h was given. Refused: *error says why in one line.
CommandLine parseCommandLine(int argc, char** argv, Options* out, std::string* error);

// The usage and options of a program, for --help.
std::string usageText(const std::string& program);

// The program's name as its user typed it (the last component of argv[0]).
std::string programName(int argc, char** argv);

// The time scale's bounds: beyond them terminal time overflows or a wait never ends.
inline constexpr double kMinTimeScale = 0.01;
inline constexpr double kMaxTimeScale = 100000;

}  // namespace termsdk

#endif
