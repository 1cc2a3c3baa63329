// Reading and writing the settings files through the SDK's INI service.
#include "core/settings.h"

#include <sdk.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text_field.h"
#include "trace/trace.h"

// Cleared and refilled by readSettingFile. Its fields are reached through the byte offsets in
// kSettingKeys, not by name.
Setting setting;
IbanInfo ibanInfo[IBAN_COUNT];
SubsidyItem subsidyItems[SUBSIDY_COUNT];


namespace {

// Int values go through atoi into an int field. Text and Secret values are both copied with
// copyTextField, cut to the field. Secret differs only in being shown as "****" in traces, both
// here and through isSecretKey.
enum class FieldKind { Int, Text, Secret };

// One key of setting.ini bound to a field of `setting`, in the order readSettingFile reads them.
struct SettingKey {
  const char* section;
  const char* key;
  FieldKind kind;
  // Byte offset of the field inside Setting. The INI key name is the field's own name, so renaming
  // a Setting field also renames the key read from setting.ini.
  size_t offset;
  size_t capacity;   // text fields only
};

#define INT_KEY(section, field) {section, #field, FieldKind::Int, offsetof(Setting, field), 0}
#define TEXT_KEY(section, field) {section, #field, FieldKind::Text, offsetof(Setting, field), sizeof(Setting::field)}
#define SECRET_KEY(section, field) {section, #field, FieldKind::Secret, offsetof(Setting, field), sizeof(Setting::field)}
// The offset for line n is Pstn's offset, plus n - 1 whole PstnLine records, plus the member's
// offset. PstnLine is 16 + 8 = 24 bytes, so PhoneNumber2 lands at offsetof(Setting, Pstn) + 24.
// The keys read are "OutLineNo2" and "PhoneNumber2".
#define PSTN_KEYS(n)                                                                                        \
  {"PSTN", "OutLineNo" #n, FieldKind::Text, offsetof(Setting, Pstn) + (n - 1) * sizeof(PstnLine) +           \
                                                offsetof(PstnLine, OutLineNo), sizeof(PstnLine::OutLineNo)},  \
  {"PSTN", "PhoneNumber" #n, FieldKind::Text, offsetof(Setting, Pstn) + (n - 1) * sizeof(PstnLine) +         \
                                                  offsetof(PstnLine, PhoneNumber), sizeof(PstnLine::PhoneNumber)}

// The entries are read in table order. isSecretKey also scans this table, so a new Secret entry is
// masked in every trace without further change.
const SettingKey kSettingKeys[] = {
    INT_KEY("RECEIT", SupervisorCustomerReceit),
    INT_KEY("RECEIT", SupportMerchantReceit),
    INT_KEY("RECEIT", SupportMerchantAutoPrint),
    TEXT_KEY("MISC", SerialNo),
    INT_KEY("MISC", Language),
    INT_KEY("MISC", TurnoffTimeout),
    INT_KEY("MISC", StandbyTimeout),
    SECRET_KEY("MISC", MerchantPass),
    SECRET_KEY("MISC", SupervisorPass),
    TEXT_KEY("MISC", SourceNii),
    TEXT_KEY("MISC", DestNii),
    INT_KEY("MISC", BalanceWage),
    TEXT_KEY("MISC", SupportUserLock),
    INT_KEY("MISC", SupportUserFailedTimes),
    INT_KEY("MISC", IncompleteTransaction),
    INT_KEY("MISC", MaxTransactions),
    INT_KEY("MISC", HostConnectionType),
    TEXT_KEY("MISC", TmsLastConnectionTime),
    INT_KEY("MISC", RedialTimes),
    INT_KEY("MenuControl", SupportPurchase),
    INT_KEY("MenuControl", SupportPurchaseId),
    INT_KEY("MenuControl", SupportSubsidyPurchase),
    INT_KEY("MenuControl", SupportBalance),
    INT_KEY("MenuControl", SupportTopupCharge),
    INT_KEY("MenuControl", SupportVoucherCharge),
    INT_KEY("MenuControl", SupportBillPayment),
    INT_KEY("MenuControl", SupportRollRequest),
    INT_KEY("MenuControl", SupportSimCardRegister),
    INT_KEY("MenuControl", SupportShareAtOrigin),
    INT_KEY("SSL", SslType),
    INT_KEY("SSL", VerifyPeer),
    TEXT_KEY("WIFI", WiFiIp),
    TEXT_KEY("WIFI", WiFiPort),
    TEXT_KEY("WIFI", WiFiSsid),
    SECRET_KEY("WIFI", WiFiPass),
    TEXT_KEY("GPRS", GprsIp),
    TEXT_KEY("GPRS", GprsPort),
    TEXT_KEY("GPRS", Operator),
    TEXT_KEY("GPRS", ApnName),
    TEXT_KEY("GPRS", ApnUser),
    SECRET_KEY("GPRS", ApnPass),
    TEXT_KEY("GPRS", SimCardId),
    TEXT_KEY("LAN", LanIp),
    TEXT_KEY("LAN", LanPort),
    INT_KEY("LAN", LanIsDhcp),
    TEXT_KEY("LAN", LanLocalIp),
    TEXT_KEY("LAN", LanLocalNetMask),
    TEXT_KEY("LAN", LanLocalNetGate),
    PSTN_KEYS(1),
    PSTN_KEYS(2),
    PSTN_KEYS(3),
};

// Reads one value through a buffer large enough for any value the SDK returns, so that a field
// never receives more than it holds. Returns false when the key is missing.
bool readValue(SdkIni* ini, const char* section, const char* key, char (&value)[SDK_INI_VALUE_MAX]) {
  // The buffer starts zeroed, so a key the SDK does not fill reads as the empty text, which an Int
  // field takes as 0.
  std::memset(value, 0, sizeof value);
  return sdkIniGetKeyValue(ini, section, key, value) >= 0;
}

// The read result is ignored. A missing key still writes 0 or the empty text into the field. For
// Int fields, field and capacity go unused and the value goes through intField.
void readIntoField(SdkIni* ini, const char* section, const char* key, FieldKind kind, char* field,
                   size_t capacity, int* intField) {
  char value[SDK_INI_VALUE_MAX];
  readValue(ini, section, key, value);
  if (kind == FieldKind::Int) {
    *intField = std::atoi(value);   // missing, empty or non-numeric text reads as 0
    TRACE("+++++ [%s][%s][%d] +++++", section, key, *intField);
    return;
  }
  // copyTextField returns false when the value did not fit whole. The field then holds the longest
  // prefix that does not split a UTF-8 character.
  if (!copyTextField(field, capacity, value)) {
    TRACE("+++++ [%s][%s] value of %zu bytes cut to %zu +++++", section, key, std::strlen(value), capacity - 1);
  }
  TRACE("+++++ [%s][%s][%s] +++++", section, key, kind == FieldKind::Secret ? "****" : field);
}

// The management client's passwords (mnginit.ini), written through the same key writers.
const char* const kOtherSecretKeys[] = {"pwd", "pwd1", "pwd2"};

// Keys whose values never reach the trace in clear.
bool isSecretKey(const char* key) {
  // The match is by key name alone, whatever the section or file. For example, a "pwd" key written
  // to any file is masked.
  for (const SettingKey& k : kSettingKeys)
    if (k.kind == FieldKind::Secret && std::strcmp(k.key, key) == 0) return true;
  for (const char* other : kOtherSecretKeys)
    if (std::strcmp(other, key) == 0) return true;
  return false;
}

}  // namespace

int readSettingFile() {
  // Clearing first means every key missing from the file, and every field after a failed load,
  // stays 0 or empty.
  std::memset(&setting, 0, sizeof setting);
  SdkIni* ini = sdkIniLoad(FILE_SETTING);
  bool restored = false;
  // A restore is tried only when the load fails and sdkAccessFile returns nonzero for the path.
  // Otherwise the function goes straight to the failure below.
  if (!ini && sdkAccessFile(FILE_SETTING)) {
    int r = sdkIniRestoreFactory(FILE_SETTING);
    TRACE("readSettingFile::setting.ini is damaged; kept aside, factory file restored[%d]", r);
    // Only an SDK_OK restore reloads the file. If that reload fails, the result is still SDK_ERR,
    // not SETTING_FILE_RESTORED.
    restored = r == SDK_OK;
    if (restored) ini = sdkIniLoad(FILE_SETTING);
  }
  if (!ini) {
    TRACE("readSettingFile::sdkIniLoad failed; settings stay cleared");
    return SDK_ERR;
  }
  // Each entry's offset is added to the record's base. Int fields are written through the same
  // address seen as an int.
  char* base = reinterpret_cast<char*>(&setting);
  TRACE("+++++ -------------------------------------------- +++++");
  for (const SettingKey& k : kSettingKeys) {
    char* field = base + k.offset;
    readIntoField(ini, k.section, k.key, k.kind, field, k.capacity, reinterpret_cast<int*>(field));
  }
  TRACE("+++++ -------------------------------------------- +++++");
  int closed = sdkIniClose(ini);
  // A restore outranks the close result, so start-up learns of it even when the close reports
  // something else.
  return restored ? SETTING_FILE_RESTORED : closed;
}

namespace {

// Sets one key in an open file: at most four attempts, creating the section (-1) or the key (-2)
// when missing. Returns the last result (above 0 on success).
int setKeyValue(SdkIni* ini, const char* section, const char* key, const char* value) {
  int r = -1;
  // On a -1, the section is added and the next attempt repeats the write. On a -2, the write is
  // repeated at once inside the same attempt, and its result is overwritten by the next attempt.
  // If all four attempts fail, the last result, zero or below, is returned.
  for (int attempt = 0; attempt < 4; ++attempt) {
    r = sdkIniAddKeyValue(ini, section, key, value, "");
    TRACE("addIniKeyValue[%s, %s, %s]::sdkIniAddKeyValue[%d]\r\n", section, key, isSecretKey(key) ? "****" : value, r);
    // A refused text would be refused again on every attempt, so retrying stops.
    if (r > 0 || r == SDK_INI_TEXT_REFUSED) break;
    if (r == -1) {
      sdkIniAddSection(ini, section, "");
    } else if (r == -2) {
      sdkIniAddKeyValue(ini, section, key, value, "");
    }
  }
  return r;
}

// Saves and closes. A failed save is the result (the file on disk is then the one before: saves
// replace it whole); otherwise the result of the close.
int saveAndClose(SdkIni* ini, const char* path) {
  int saved = sdkIniSave(ini, path);
  // The close happens whether or not the save worked, so the handle is never left open.
  int closed = sdkIniClose(ini);
  if (saved != SDK_OK) {
    TRACE("sdkIniSave[%s] failed[%d]; the file keeps its earlier content\r\n", path, saved);
    // A positive but non-OK save result is turned into SDK_ERR, so callers only need to test for a
    // negative value.
    return saved < 0 ? saved : SDK_ERR;
  }
  return closed;
}

}  // namespace

int addIniKeyValue(const char* path, const char* section, const char* key, const char* value) {
  SdkIni* ini = sdkIniLoad(path);
  if (!ini) return SDK_ERR;
  int set = setKeyValue(ini, section, key, value);
  if (set <= 0) {
    // Refused (a line break in the text) or never set: the file keeps what it had.
    sdkIniClose(ini);
    // A zero result becomes SDK_ERR, keeping the failure negative.
    return set < 0 ? set : SDK_ERR;
  }
  return saveAndClose(ini, path);
}

int updateSettingKeyValue(const char* section, const char* key, const char* value) {
  return addIniKeyValue(FILE_SETTING, section, key, value);
}

int replaceIniKeyValue(const char* path, const char* section, const char* key, const char* value) {
  SdkIni* ini = sdkIniLoad(path);
  if (!ini) return SDK_ERR;
  // The key is removed and added back empty before the value is set. If the final write fails, the
  // whole in-memory change, removal included, is dropped unsaved.
  sdkIniRemoveSectionKey(ini, section, key);
  sdkIniAddKey(ini, section, key, "");
  int result = sdkIniAddKeyValue(ini, section, key, value, "");
  if (result <= 0) {
    // Not even the removal is saved: the key keeps its old value.
    sdkIniClose(ini);
    return result < 0 ? result : SDK_ERR;
  }
  int saved = saveAndClose(ini, path);
  // A failed save wins. Otherwise the result is the positive value-write result, not the close's.
  return saved < 0 ? saved : result;
}

// With a count of 0, the file is still loaded, saved unchanged and closed.
int setIniKeys(const char* path, const IniKeyValue* keys, size_t count) {
  SdkIni* ini = sdkIniLoad(path);
  if (!ini) return SDK_ERR;
  for (size_t i = 0; i < count; ++i) {
    if (setKeyValue(ini, keys[i].section, keys[i].key, keys[i].value) > 0) continue;
    // A key that cannot be set in memory: nothing is saved, so the file keeps every earlier value.
    sdkIniClose(ini);
    TRACE("setIniKeys[%s]: [%s] %s not set; nothing saved\r\n", path, keys[i].section, keys[i].key);
    return SDK_ERR;
  }
  return saveAndClose(ini, path);
}

int getIniKeyValue(const char* path, const char* section, const char* key, char* out, size_t outSize) {
  SdkIni* ini = sdkIniLoad(path);
  if (!ini) return SDK_ERR;
  char value[SDK_INI_VALUE_MAX];
  int result = readValue(ini, section, key, value) ? SDK_OK : SDK_ERR;
  // out is written only when the key was found. It is cut to outSize with the terminator.
  if (result == SDK_OK) copyTextField(out, outSize, value);
  sdkIniClose(ini);
  return result;
}

int removeAllSections(const char* path) {
  SdkIni* ini = sdkIniLoad(path);
  if (!ini) return SDK_ERR;
  int n = sdkIniGetSectionNum(ini);
  TRACE("removeAllSections::sdkIniGetSectionNum[%d]\r\n", n);
  // Sections are removed from the last index down, so the indices still to be visited keep naming
  // the same sections.
  for (int i = n - 1; i >= 0; --i) {
    char name[SDK_INI_NAME_MAX] = {0};
    sdkIniGetSectionName(ini, i, name);
    int r = sdkIniRemoveSection(ini, name);
    TRACE("removeAllSections::sdkIniGetSectionName[%d][%s] \r\n", r, name);
  }
  return saveAndClose(ini, path);
}

// --- merchant accounts ---------------------------------------------------------------------

namespace {

void setIbanField(IbanInfo& entry, const char* key, const char* value) {
  // An unknown key is ignored. A key repeated in one section ends with its last value.
  if (std::strcmp(key, "IBAN") == 0) copyTextField(entry.iban, value);
  else if (std::strcmp(key, "IbanType") == 0) entry.ibanType = std::atoi(value);
  else if (std::strcmp(key, "BankNameFa") == 0) copyTextField(entry.bankNameFa, value);
  else if (std::strcmp(key, "BankNameEn") == 0) copyTextField(entry.bankNameEn, value);
  else if (std::strcmp(key, "SharePercent") == 0) entry.sharePercent = std::atoi(value);
}

}  // namespace

int readIbans() {
  std::memset(ibanInfo, 0, sizeof ibanInfo);
  SdkIni* ini = sdkIniLoad(FILE_IBANS);
  if (!ini) return 0;
  int sections = sdkIniGetSectionNum(ini);
  // Entry 0 is kept for "Main IBAN", and every other section takes the next free entry from 1 on.
  int next = 1;
  for (int i = 0; i < sections; ++i) {
    char section[SDK_INI_NAME_MAX] = {0};
    sdkIniGetSectionName(ini, i, section);
    bool isMain = std::strcmp(section, "Main IBAN") == 0;
    // For example, with a main section and eleven other sections, the first nine others fill
    // entries 1 to 9 and the last two are skipped. A second "Main IBAN" section writes over entry
    // 0 again.
    if (!isMain && next >= IBAN_COUNT) continue;   // more than nine sub accounts: the rest is ignored
    int entryIndex = isMain ? 0 : next;
    IbanInfo& entry = ibanInfo[entryIndex];
    int keys = sdkIniGetKeyNum(ini, section);
    for (int j = 0; j < keys; ++j) {
      char key[SDK_INI_NAME_MAX] = {0};
      char value[SDK_INI_VALUE_MAX];
      sdkIniGetKeyName(ini, section, j, key);
      readValue(ini, section, key, value);
      setIbanField(entry, key, value);
      TRACE("readIbans------====== %s [i:%d][j:%d][k:%d] [%s][%s][%s][%d]  [%d] ======------",
            isMain ? "Main IBAN" : "Sub IBAN", i, j, entryIndex, entry.iban, entry.bankNameFa, entry.bankNameEn,
            entry.sharePercent, entry.ibanType);
    }
    if (!isMain) ++next;
  }
  sdkIniClose(ini);
  // This is the number of sections in the file, skipped ones included, not the number of entries
  // filled. It is 0 when the file does not load.
  return sections;
}

int writeIbans(int count) {
  if (count < 0) count = 0;
  // Clamped to 0 to IBAN_COUNT. A count of 0 saves the file with no sections.
  if (count > IBAN_COUNT) count = IBAN_COUNT;
  SdkIni* ini = sdkIniLoad(FILE_IBANS);
  if (!ini) return SDK_ERR;
  // The old sections go and the new ones come in memory; the file is replaced in one save, so a
  // power cut leaves either the old accounts or the new ones, never none.
  for (int i = sdkIniGetSectionNum(ini) - 1; i >= 0; --i) {
    char name[SDK_INI_NAME_MAX] = {0};
    sdkIniGetSectionName(ini, i, name);
    sdkIniRemoveSection(ini, name);
  }
  for (int i = 0; i < count; ++i) {
    const IbanInfo& e = ibanInfo[i];
    char section[32];
    // The section name comes from ibanType, not from the position. An entry of type 1 becomes
    // "Main IBAN", and entry 3 of any other type becomes "Sub IBAN 3". Two type-1 entries share
    // one section, and the later one's keys win.
    if (e.ibanType == 1) std::snprintf(section, sizeof section, "Main IBAN");
    else std::snprintf(section, sizeof section, "Sub IBAN %d", i);
    char share[16], type[16];
    std::snprintf(share, sizeof share, "%d", e.sharePercent);
    std::snprintf(type, sizeof type, "%d", e.ibanType);
    // These are the key names setIbanField reads. readIbans puts "Main IBAN" back in entry 0
    // whatever index it was written from.
    const char* const keys[][2] = {{"IBAN", e.iban},
                                   {"BankNameFa", e.bankNameFa},
                                   {"BankNameEn", e.bankNameEn},
                                   {"SharePercent", share},
                                   {"IbanType", type}};
    for (const auto& kv : keys) {
      if (setKeyValue(ini, section, kv[0], kv[1]) <= 0) {
        TRACE("writeIbans::%s %s not set; nothing saved\r\n", section, kv[0]);
        sdkIniClose(ini);
        return SDK_ERR;
      }
    }
  }
  // Here the result is the save's, not the close's, unlike saveAndClose.
  int saved = sdkIniSave(ini, FILE_IBANS);
  sdkIniClose(ini);
  TRACE("writeIbans::count[%d] sdkIniSave[%d]\r\n", count, saved);
  return saved;
}

// --- subsidy items -------------------------------------------------------------------------

int readSubsidies() {
  std::memset(subsidyItems, 0, sizeof subsidyItems);
  SdkIni* ini = sdkIniLoad(FILE_SUBSIDIES);
  if (!ini) return 0;
  static const char kBread[] = "bread";
  int sections = sdkIniGetSectionNum(ini);
  // Only the first SUBSIDY_COUNT sections are looked at. Section i fills slot i, so a section that
  // is not bread leaves an empty slot (subsidyType 0) at its place.
  for (int i = 0; i < sections && i < SUBSIDY_COUNT; ++i) {
    char section[SDK_INI_NAME_MAX] = {0};
    sdkIniGetSectionName(ini, i, section);
    TRACE("readSubsidies::sectionName[%s]", section);
    // A prefix match: "bread", "bread2" and "breadX" are all taken as bread items.
    if (std::strncmp(section, kBread, sizeof kBread - 1) != 0) continue;
    SubsidyItem& item = subsidyItems[i];
    item.subsidyType = 1;
    char value[SDK_INI_VALUE_MAX];
    // A missing key leaves the field empty or 0, as the memset set it.
    if (readValue(ini, section, "En", value)) copyTextField(item.sbNameEn, value);
    if (readValue(ini, section, "Fa", value)) copyTextField(item.sbNameFa, value);
    if (readValue(ini, section, "Price", value)) item.price = std::atoi(value);
  }
  sdkIniClose(ini);
  // The result is 0 whether or not the file loaded.
  return 0;
}
