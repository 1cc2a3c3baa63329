// One terminal per root: a second terminal on the same root would take over its control socket
// and write the same database. The lock is held until the process ends (or re-executes itself
// for a reboot, which takes it again).
#ifndef TERMSDK_CORE_ROOT_LOCK_H
#define TERMSDK_CORE_ROOT_LOCK_H

#include <string>

namespace termsdk {

// Takes DIR/terminal.lock; false with a reason naming the process that holds it.
bool lockRoot(const std::string& root, std::string* error);

}  // namespace termsdk

#endif
