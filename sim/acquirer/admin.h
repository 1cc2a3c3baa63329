// The admin port: one command per line, one answer per command ending in a line "ok" or
// "error <reason>". Commands:
//   faults                       the rules, one "fault NAME key=value ..." line each
//   fault NAME key=value ...     adds or replaces a rule (the keys of a [fault.NAME] section)
//   enable NAME | disable NAME   switches a rule
//   remove NAME                  removes a rule
//   clear                        removes every rule
#ifndef ACQUIRER_ADMIN_H
#define ACQUIRER_ADMIN_H

#include <string>

#include "faults.h"
#include "log.h"

namespace acquirer {

std::string adminCommand(FaultBook& faults, Log& log, const std::string& line);

}  // namespace acquirer

#endif
