// The admin port: one command per line, one answer per command ending in a line "ok" or
// "error <reason>". Commands:
//   faults                       the rules, one "fault NAME key=value ..." line each
//   fault NAME key=value ...     adds or replaces a rule (the keys of a [fault.NAME] section)
//   enable NAME | disable NAME   switches a rule
//   remove NAME                  removes a rule
//   clear                        removes every rule
//   tms-show TERMINAL            the profile the management server gives the terminal
//   tms-set PROFILE LABEL=VALUE ...   adds or replaces parameters (values with %XX escapes)
//   tms-use TERMINAL PROFILE     the terminal is given that profile from now on
#ifndef ACQUIRER_ADMIN_H
#define ACQUIRER_ADMIN_H

#include <string>

#include "faults.h"
#include "log.h"
#include "tms_server.h"

namespace acquirer {

std::string adminCommand(FaultBook& faults, TmsBook& tms, Log& log, const std::string& line);

}  // namespace acquirer

#endif
