// The terminal's settings files: the `setting` record from setting.ini, the merchant accounts
// (`ibanInfo`) from ibans.ini, the subsidy items from subsidies.ini, and the key writers every
// menu uses to persist a change.
#ifndef PAYTERM_CORE_SETTINGS_H
#define PAYTERM_CORE_SETTINGS_H

#include <cstddef>

#define FILE_SETTING "/mtd0/res/setting.ini"
#define FILE_IBANS "/mtd0/res/ibans.ini"
#define FILE_SUBSIDIES "/mtd0/res/subsidies.ini"
#define FILE_MNGINIT "/mtd0/res/mnginit.ini"
#define FILE_MNGLOCAL "/mtd0/res/mnglocal.ini"

// Host link kinds of setting.HostConnectionType.
#define LINK_GPRS 0
#define LINK_WIFI 1
#define LINK_LAN 2
#define LINK_PSTN 3

struct PstnLine {
  char PhoneNumber[16];
  char OutLineNo[8];
};

struct Setting {
  char SerialNo[64];
  int Language;                 // 0 Persian, 1 English
  int TurnoffTimeout;           // minutes
  int StandbyTimeout;           // minutes
  char MerchantPass[16];
  char SupervisorPass[16];
  char SourceNii[8];
  char DestNii[8];
  int BalanceWage;              // rials
  char SupportUserLock[16];
  int SupportUserFailedTimes;
  int IncompleteTransaction;    // 0, 1 or 2
  int MaxTransactions;
  int HostConnectionType;       // LINK_GPRS, LINK_WIFI, LINK_LAN or LINK_PSTN
  char TmsLastConnectionTime[32];
  int RedialTimes;
  int SupervisorCustomerReceit;
  int SupportMerchantReceit;
  int SupportMerchantAutoPrint;
  int SupportPurchase;
  int SupportPurchaseId;
  int SupportSubsidyPurchase;
  int SupportBalance;
  int SupportTopupCharge;
  int SupportBillPayment;
  int SupportVoucherCharge;
  int SupportRollRequest;
  int SupportSimCardRegister;
  int SupportShareAtOrigin;
  int SslType;
  int VerifyPeer;
  char WiFiIp[32];
  char WiFiPort[8];
  char WiFiSsid[64];
  char WiFiPass[32];
  char GprsIp[32];
  char GprsPort[8];
  char Operator[64];
  char ApnName[64];
  char ApnUser[64];
  char ApnPass[64];
  char SimCardId[72];
  char LanIp[32];
  char LanPort[8];
  int LanIsDhcp;
  char LanLocalIp[32];
  char LanLocalNetMask[32];
  char LanLocalNetGate[32];
  PstnLine Pstn[3];
};

extern Setting setting;

#define IBAN_COUNT 10
struct IbanInfo {
  char buffer[128];
  char iban[64];
  int ibanType;                 // 1 main account, 2 sub account
  char bankNameFa[128];
  char bankNameEn[128];
  int sharePercent;
};
extern IbanInfo ibanInfo[IBAN_COUNT];

#define SUBSIDY_COUNT 16
struct SubsidyItem {
  int subsidyType;              // 1 bread, 0 empty
  char sbNameEn[128];
  char sbNameFa[128];
  int price;                    // rials
};
extern SubsidyItem subsidyItems[SUBSIDY_COUNT];

// Fills `setting` from setting.ini. A damaged file is put aside and the factory file read in its
// place: the result is then SETTING_FILE_RESTORED, which start-up must tell the person in front of
// the terminal (the host address, passwords and menu switches are the factory's now).
int readSettingFile();
#define SETTING_FILE_RESTORED 2   // beside SDK_OK and the failures
int readIbans();
// Replaces ibans.ini with the first count entries in one atomic save. Returns the save's result:
// SDK_OK, or a negative code when nothing was written (the file keeps the accounts it had).
int writeIbans(int count);
int readSubsidies();
// The key writers save the file whole (an atomic replace). A value that could not be set (the
// SDK refuses a section, key or value holding a line break or another control byte:
// SDK_INI_TEXT_REFUSED) or a failed save is their result (negative, the file unchanged);
// otherwise addIniKeyValue returns the close's result and replaceIniKeyValue the value write's.
int addIniKeyValue(const char* path, const char* section, const char* key, const char* value);
int updateSettingKeyValue(const char* section, const char* key, const char* value);
int replaceIniKeyValue(const char* path, const char* section, const char* key, const char* value);
// Several keys of one INI file set in a single atomic save: every key is written, or none (a
// negative result, the file unchanged). For a staff save of values that belong together.
struct IniKeyValue {
  const char* section;
  const char* key;
  const char* value;
};
int setIniKeys(const char* path, const IniKeyValue* keys, size_t count);
template <size_t N>
int setSettingKeys(const IniKeyValue (&keys)[N]) {
  return setIniKeys(FILE_SETTING, keys, N);
}
// Reads one key into out (of outSize bytes, cut and terminated); out is left as it was when the
// key is missing. Returns the SDK's read result.
int getIniKeyValue(const char* path, const char* section, const char* key, char* out, size_t outSize);
int removeAllSections(const char* path);

#endif
