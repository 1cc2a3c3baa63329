// The management client's link and servers, as mnginit.ini names them.
#include "core/management_servers.h"

#include <cstdio>
#include <cstdlib>

#include "core/settings.h"
#include "trace/trace.h"

namespace {

struct LinkMode {
  int linkKind;
  int mode;
};
// Only GPRS and Wi-Fi have a management mode; any other link kind leaves the client's mode alone.
constexpr LinkMode kLinkModes[] = {{LINK_GPRS, SDK_TMS_MODE_GPRS}, {LINK_WIFI, SDK_TMS_MODE_WIFI}};

}  // namespace

int managementMode() {
  char value[SDK_INI_VALUE_MAX] = "";
  getIniKeyValue(FILE_MNGINIT, "COMMUNICATE", "mode", value, sizeof value);
  // atoi gives 0 when the key is missing or not numeric.
  return std::atoi(value);
}

// The mode is read from the file again on every call.
SdkTmsServerKeys managementServerKeys(int index) { return sdkTmsServerKeys(managementMode(), index); }

int managementModeOfLink(int linkKind) {
  for (const LinkMode& l : kLinkModes)
    if (l.linkKind == linkKind) return l.mode;
  return -1;
}

int managementFollowsLink(int linkKind) {
  const int mode = managementModeOfLink(linkKind);
  if (mode < 0) {
    TRACE("managementFollowsLink: link %d keeps the client's mode", linkKind);
    // An unmapped link kind reports SDK_OK without writing anything.
    return SDK_OK;
  }
  char text[12];
  std::snprintf(text, sizeof text, "%d", mode);
  const int written = addIniKeyValue(FILE_MNGINIT, "COMMUNICATE", "mode", text);
  int status = 0;
  // The updated file is copied to the local one. The copy's result is only traced; the ini write's
  // result is returned.
  const int copied = sdkSysCmd("cp " FILE_MNGINIT " " FILE_MNGLOCAL, &status);
  TRACE("managementFollowsLink: link %d mode %s written [%d], mnglocal.ini copied [%d]", linkKind, text, written,
        copied);
  return written;
}
