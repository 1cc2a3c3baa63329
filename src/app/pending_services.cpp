// Services whose subsystems are not built yet: each traces that it is not there and answers a
// failure, so start-up and the idle screen run on without them.
#include <sdk.h>

#include <set>
#include <string>

#include "app/services.h"
#include "trace/trace.h"

namespace {
// Traced once per service, so that a service called every second does not flood the trace.
int notThereYet(const char* service) {
  static std::set<std::string> traced;
  if (traced.insert(service).second)
    TRACE("%s: service not there yet", service);
  return -1;
}
}  // namespace

int managerMenu() { return notThereYet("managerMenu"); }
