// Choosing and joining a Wi-Fi network: the scan, the network menu, the pass phrase dialog and
// the join. The pass phrase never reaches the trace.
#include <sdk.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "comm/comm.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

// A scan that finds nothing is tried once more after a pause of kScanPauseMs.
constexpr int kScanAttempts = 2;
constexpr int kScanPauseMs = 5000;
constexpr int kNoticeMs = 1500;
// The accepted pass phrase length; the buffer below holds kPassMax characters plus a terminator.
constexpr int kPassMin = 6;
constexpr int kPassMax = 31;
// Join record layout: the name from offset 0, the pass phrase from 64 through 126 with a zero left
// at 127, then authentication, cipher and a flag at 128, 132 and 136.
constexpr int kJoinPassOffset = 64;
constexpr int kJoinAuthOffset = 128;
constexpr int kJoinCipherOffset = 132;
constexpr int kJoinFlagOffset = 136;

// Little-endian, as in the link record.
void put32(unsigned char* record, int offset, int32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<unsigned char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// The cipher that goes with an authentication mode.
int cipherFor(int securityMode) {
  // Mode 1 gives 5, modes 2 to 4 give 15, and any other mode gives 0.
  if (securityMode == 1) return 5;
  if (securityMode >= 2 && securityMode <= 4) return 15;
  return 0;
}

// Truncates to size - 1 characters and always terminates.
void copyBounded(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

void wipe(char* text, size_t size) {
  // Writing through volatile keeps the compiler from dropping the stores as dead.
  volatile char* p = text;
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

int wifiScan(SdkWifiNetwork* list, int* count) {
  // On entry *count is the room in list; on return it is the number found.
  if (!list || !count || *count < 0) return -1;
  const int room = *count;
  SdkWifiNetwork joined[1];
  int joinedCount = 1;
  // The check's result is only traced.
  TRACE("scanWifi::sdkWIFICheck[%d]", sdkWIFICheck(joined, &joinedCount));
  int r = sdkWIFIOpen();
  if (r != 0) {
    TRACE("scanWifi::sdkWIFIOpen[%d]", r);
    return r;
  }
  int found = 0;
  for (int attempt = 0; attempt < kScanAttempts; ++attempt) {
    // found is reset to the room before each attempt, because the SDK overwrites it.
    found = room;
    r = sdkWIFIGetSSIDList(list, &found);
    // Success needs both r == 0 and at least one network. The reported count can exceed the room,
    // so only the first room entries are traced and connectWiFi clamps it.
    if (r == 0 && found >= 1) {
      for (int i = 0; i < std::min(found, room); ++i)
        TRACE("scanWifi[%d][%s]SecMode[%d]", i, list[i].ssid, static_cast<int>(list[i].securityMode));
      break;
    }
    if (attempt + 1 < kScanAttempts) sdkmSleep(kScanPauseMs);
  }
  *count = found;
  // The last attempt's result, which can be 0 with nothing found.
  return r;
}

int wifiConnect(const char* name, const char* passPhrase, int securityMode) {
  unsigned char join[SDK_WIFI_JOIN_SIZE] = {0};
  // The name is capped at SDK_WIFI_SSID_LEN - 1 characters and the pass phrase at 63; the
  // zero-filled record terminates both.
  std::memcpy(join, name, strnlen(name, SDK_WIFI_SSID_LEN - 1));
  std::memcpy(join + kJoinPassOffset, passPhrase, strnlen(passPhrase, kJoinAuthOffset - kJoinPassOffset - 1));
  const int cipher = cipherFor(securityMode);
  put32(join, kJoinAuthOffset, securityMode);
  put32(join, kJoinCipherOffset, cipher);
  put32(join, kJoinFlagOffset, 1);
  int r = sdkWIFIConnect(join);
  TRACE("[ConnectWifi] wifiInfo.ssid=%s, wifiInfo.pwd=%s, iAuth=%d, iCipher=%d, [[[[%d]]]]\r\n", name, "****",
        securityMode, cipher, r);
  // The record held the pass phrase, so it is cleared before returning.
  wipe(reinterpret_cast<char*>(join), sizeof join);
  return r;
}

int connectWiFi() {
  // wifiSetup configures the link and opens the radio; only a negative result stops here.
  if (wifiSetup() < 0) return -1;
  SdkWifiNetwork list[WIFI_LIST_SIZE];
  std::memset(list, 0, sizeof list);
  int count = WIFI_LIST_SIZE;
  int r = wifiScan(list, &count);
  TRACE("connectWiFi::wifiScan[%d] networks[%d]", r, count);
  if (r < 0) return -1;
  // No network found gives -2, the same result as a cancelled pass phrase.
  if (count <= 0) return -2;
  count = std::min(count, WIFI_LIST_SIZE);

  // Network names are Latin text: the menu is drawn in English whatever the language.
  MenuItem items[WIFI_LIST_SIZE];
  // Networks with an empty name are listed but disabled.
  for (int i = 0; i < count; ++i) setMenuItemText(i + 1, list[i].ssid, list[i].ssid[0] ? 1 : 0, &items[i]);
  const int language = setting.Language;
  setting.Language = LANGUAGE_ENGLISH;
  int choice = showMenu(count, items, UI_MSG_SELECT_WIFI_NETWORK);
  setting.Language = language;
  // Any choice outside the list counts as a cancel.
  if (choice < 1 || choice > count) return -1;
  const SdkWifiNetwork& chosen = list[choice - 1];

  char pass[kPassMax + 1] = {0};
  int asked;
  // A network other than the saved one asks for a blank pass phrase; the saved network prefills
  // the stored phrase with its length.
  if (std::strcmp(chosen.ssid, setting.WiFiSsid) != 0) {
    showTextRow(chosen.ssid, 1, SDK_DISP_CENTER, 0);
    asked = getWiFiPass(4, kPassMin, kPassMax, DIALOG_TIMEOUT_MS, pass, 0);
    if (asked == 0) {
      sdkDispClearScreen();
      showTitle(UI_MSG_WIFI_JOIN_TITLE, 0);
      showMessageRow(UI_MSG_JOINING_WIFI, 1, SDK_DISP_CENTER, 0);
      showTextRow(chosen.ssid, 2, SDK_DISP_CENTER, 0);
    }
  } else {
    showTitle(UI_MSG_WIFI_JOIN_TITLE, 0);
    showTextRow(chosen.ssid, 2, SDK_DISP_CENTER, 0);
    copyBounded(pass, sizeof pass, setting.WiFiPass);
    asked = getWiFiPass(4, kPassMin, kPassMax, DIALOG_TIMEOUT_MS, pass, static_cast<int>(std::strlen(pass)));
    if (asked == 0) {
      showTextRow(chosen.ssid, 2, SDK_DISP_CENTER, 0);
      showMessageRow(UI_MSG_JOINING_WIFI, 3, SDK_DISP_CENTER, 0);
    }
  }
  // Any nonzero dialog result is a cancel.
  if (asked != 0) {
    wipe(pass, sizeof pass);
    showMessageRow(UI_MSG_CANCELLED, 2, SDK_DISP_CENTER, kNoticeMs);
    return -2;
  }
  r = wifiConnect(chosen.ssid, pass, chosen.securityMode);
  // A failed join returns the SDK's result and leaves the settings and file unchanged.
  if (r != 0) {
    wipe(pass, sizeof pass);
    return r;
  }
  // Only a pass phrase the network took is kept.
  copyBounded(setting.WiFiSsid, sizeof setting.WiFiSsid, chosen.ssid);
  copyBounded(setting.WiFiPass, sizeof setting.WiFiPass, pass);
  wipe(pass, sizeof pass);
  char mode[16];
  std::snprintf(mode, sizeof mode, "%d", static_cast<int>(chosen.securityMode));
  addIniKeyValue(FILE_SETTING, "WIFI", "WiFiSsid", setting.WiFiSsid);
  addIniKeyValue(FILE_SETTING, "WIFI", "WiFiPass", setting.WiFiPass);
  // The security mode is saved as decimal text. The function returns 1, which changeConnectionType
  // tests for.
  addIniKeyValue(FILE_SETTING, "WIFI", "WiFiSecMode", mode);
  return 1;
}
