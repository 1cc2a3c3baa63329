// The management servers the download client calls. The client reads mnglocal.ini, a copy of the
// application's mnginit.ini: its COMMUNICATE mode picks the section whose servers it calls
// (sdkTmsServerKeys). Whatever shows, edits or prints those servers asks here, so that it names
// the ones the client uses; whatever changes the host link lets the client's mode follow here.
#ifndef PAYTERM_CORE_MANAGEMENT_SERVERS_H
#define PAYTERM_CORE_MANAGEMENT_SERVERS_H

#include <sdk.h>

// COMMUNICATE mode of mnginit.ini, read as the client reads it.
int managementMode();

// The section and keys of mnginit.ini naming server index (0 the first, 1 the second) that the
// client calls with the mode mnginit.ini holds now.
SdkTmsServerKeys managementServerKeys(int index);

// The client's mode for a host link kind: LINK_GPRS and LINK_WIFI have one; -1 for a kind the
// terminal never moves the client to (LAN and PSTN keep the mode they have).
int managementModeOfLink(int linkKind);

// The host link is now linkKind: its mode (when it has one) is written to mnginit.ini and the
// client's copy renewed, so that the next download goes out on the new link. Returns the mode
// write's result (SDK_OK when there was nothing to write).
int managementFollowsLink(int linkKind);

#endif
