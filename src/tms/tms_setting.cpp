// The management client's own settings, read from mnginit.ini into `tmsSetting`.
#include <sdk.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "core/text_field.h"
#include "tms/tms.h"
#include "trace/trace.h"

// The one instance of the client's settings; readTmsSettingFile zeroes it and refills it on every
// call, so after a failed load every number is 0 and every text empty.
TmsSetting tmsSetting;

namespace {

// One row per mnginit.ini key: the section and key to look up, and where its value lands in
// TmsSetting (offset). For text, capacity is the member's size and bounds the copy; integers carry
// 0 there and are stored as a whole int.
struct TmsKey {
  const char* section;
  const char* key;
  const char* field;   // the name traced
  bool isInt;
  bool secret;
  size_t offset;
  size_t capacity;
};

// #field turns the member name into the traced name, and offsetof/sizeof tie each row to the
// struct layout. Resizing or moving a member therefore updates the table at compile time.
#define TMS_INT(section, key, field) {section, key, #field, true, false, offsetof(TmsSetting, field), 0}
#define TMS_TEXT(section, key, field) \
  {section, key, #field, false, false, offsetof(TmsSetting, field), sizeof(TmsSetting::field)}
#define TMS_SECRET(section, key, field) \
  {section, key, #field, false, true, offsetof(TmsSetting, field), sizeof(TmsSetting::field)}

// Keys are read and traced in this order, and a setting without a row here is never read. A
// TMS_SECRET row differs from TMS_TEXT only in that its value is masked in the trace.
const TmsKey kTmsKeys[] = {
    TMS_INT("COMMUNICATE", "timeout", Timeout),  TMS_INT("COMMUNICATE", "mode", Mode),
    TMS_TEXT("COMMUNICATE", "TPDU", TPDU),       TMS_TEXT("COMMUNICATE", "outline", outline),
    TMS_TEXT("TEL", "tel1", TelNumber1),         TMS_TEXT("TEL", "tel2", TelNumber2),
    TMS_TEXT("LAN", "server1", LanServer1),      TMS_TEXT("LAN", "port1", LanPort1),
    TMS_TEXT("LAN", "local1", LanLocal1),        TMS_TEXT("LAN", "mask1", LanMask1),
    TMS_TEXT("LAN", "gate1", LanGate1),          TMS_TEXT("LAN", "server2", LanServer2),
    TMS_TEXT("LAN", "port2", LanPort2),          TMS_TEXT("LAN", "local2", LanLocal2),
    TMS_TEXT("LAN", "mask2", LanMask2),          TMS_TEXT("LAN", "gate2", LanGate2),
    TMS_TEXT("GPRS", "apn1", GprsApn1),          TMS_TEXT("GPRS", "server1", GprsServer1),
    TMS_TEXT("GPRS", "port1", GprsPort1),        TMS_TEXT("GPRS", "user1", GprsUser1),
    TMS_SECRET("GPRS", "pwd1", GprsPwd1),        TMS_TEXT("GPRS", "apn2", GprsApn2),
    TMS_TEXT("GPRS", "server2", GprsServer2),    TMS_TEXT("GPRS", "port2", GprsPort2),
    TMS_TEXT("GPRS", "user2", GprsUser2),        TMS_SECRET("GPRS", "pwd2", GprsPwd2),
    TMS_TEXT("PPP", "tel", PPPtel),              TMS_TEXT("PPP", "user", PPPuser),
    TMS_SECRET("PPP", "pwd", PPPpwd),            TMS_TEXT("PPP", "server1", PPPServer),
    TMS_TEXT("PPP", "port1", PPPPort),
};

}  // namespace

int readTmsSettingFile() {
  std::memset(&tmsSetting, 0, sizeof tmsSetting);
  SdkIni* ini = sdkIniLoad(FILE_MNGINIT);
  if (!ini) {
    TRACE("readTmsSettingFile::sdkIniLoad failed; tmsSetting stays cleared");
    return SDK_ERR;
  }
  char* base = reinterpret_cast<char*>(&tmsSetting);
  for (const TmsKey& k : kTmsKeys) {
    // Zeroed on every pass. If the SDK leaves value untouched for a missing key, the field gets 0
    // or "" rather than the previous key's text.
    char value[SDK_INI_VALUE_MAX] = {0};
    sdkIniGetKeyValue(ini, k.section, k.key, value);
    if (k.isInt) {
      // atoi gives 0 for text that is not a number, e.g. "30" -> 30, "" -> 0.
      int number = std::atoi(value);
      std::memcpy(base + k.offset, &number, sizeof number);
      TRACE("+++++ [%s][%s][%d] +++++", k.section, k.field, number);
      continue;
    }
    copyTextField(base + k.offset, k.capacity, value);
    // Traces the stored field rather than value, so it shows what was kept after the bounded copy.
    // Passwords appear only as "****".
    TRACE("+++++ [%s][%s][%s] +++++", k.section, k.field, k.secret ? "****" : base + k.offset);
  }
  // Only the success path closes the ini; the failure path returned before one was open.
  sdkIniClose(ini);
  return SDK_OK;
}
