// The information tickets: the terminal's configuration (with its bar codes), software and
// hardware, and the key check values. A bar code that cannot be made is left out; the ticket goes
// on without it.
#include <sdk.h>

#include <cstdio>
#include <string>

#include "calendar/calendar.h"
#include "core/management_servers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "print/layout.h"
#include "print/print.h"
#include "print/print_text.h"
#include "print/reports.h"
#include "record/config_record.h"
#include "trace/trace.h"

namespace {

using printtext::localized;
using printtext::ui;
using printtext::whole;

// Header kinds passed to printTicketType; kTextHeaderKind is the kind used below with a given text
// such as "TMS" or with a message id.
constexpr int kConfigHeaderKind = 1;
constexpr int kLinkHeaderKind = 2;
constexpr int kTextHeaderKind = 9;
// Passed to the SDK as the bar code's scale when the bitmap is made.
constexpr int kBarcodeScale = 5;
constexpr int kCentred = 1;
constexpr int kRight = 2;
// Passed to printTicketEnd by every ticket in this file.
constexpr int kInfoMerchantSpacing = 10;
// The ibanType value printed as the main account; any other value prints as a sub-account.
constexpr int kMainAccountType = 1;

const char* kZeros = "00000000";

// An unset terminal or merchant number prints as eight zeros.
std::string orZeros(const std::string& value) { return value.empty() ? kZeros : value; }

// An alignment of -1, the default, takes the language's start alignment; every line uses the body
// font and printSpacing.
int justified(const std::string& label, const std::string& value, int alignment = -1) {
  return sdkPrintStrJustified(label.c_str(), value.c_str(), bodyFont, alignment < 0 ? startAlignment() : alignment,
                              0, printSpacing);
}

// A bar code of the text, printed centred when the SDK could make it.
int printBarcode(const std::string& text) {
  // The SDK's result is returned, but the callers here ignore it, so a failed bar code leaves only
  // a trace line.
  const int made = sdkExtBarcodeCreateBmp(text.c_str(), kBarcodeScale, BARCODE_BMP_PATH);
  if (made == SDK_OK) sdkPrintBitMap(BARCODE_BMP_PATH, kCentred, 0);
  else TRACE("bar code of [%s] not made (%d): left out", text.c_str(), made);
  return made;
}

// The clock as a compact date-time, YYMMDDhhmmss.
std::string nowCompact() {
  // Each field is cut to two digits with % 100, so a four-digit year such as 2024 prints as 24.
  int now[6] = {0, 0, 0, 0, 0, 0};
  getRtcDateTime(now);
  char text[CALENDAR_TEXT_SIZE];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", now[0] % 100, now[1] % 100, now[2] % 100,
                now[3] % 100, now[4] % 100, now[5] % 100);
  return text;
}

std::string shownDateTime(const std::string& compact) {
  char text[CALENDAR_TEXT_SIZE] = "";
  // The buffer starts empty, so a date-time the calendar call does not fill prints as an empty
  // value.
  transactionDateTime(compact.c_str(), text);
  return text;
}

// Each merchant account: its kind and bank on one line, its IBAN on the next.
void printAccounts() {
  // At most IBAN_COUNT entries are read even if readIbans reports more; an account whose IBAN is
  // blank prints nothing.
  const int count = readIbans();
  const bool english = currentLanguage() == LANGUAGE_ENGLISH;
  for (int i = 0; i < count && i < IBAN_COUNT; ++i) {
    const IbanInfo& account = ibanInfo[i];
    if (whole(account.iban).empty()) continue;
    // The kind and bank name share one centred line; the IBAN follows on its own right-aligned
    // line.
    justified(ui(account.ibanType == kMainAccountType ? UI_MSG_MAIN_ACCOUNT : UI_MSG_SUB_ACCOUNT),
              english ? whole(account.bankNameEn) : whole(account.bankNameFa), kCentred);
    sdkPrintStr(localized(whole(account.iban)).c_str(), bodyFont, kRight, 0, printSpacing);
  }
}

// The identity lines the configuration and software tickets share, after the terminal line.
void printMerchantIdentity(bool simFirst) {
  // simFirst puts the SIM line after the serial number; the configuration ticket passes false and
  // prints the SIM line later, next to its bar code.
  justified(ui(UI_MSG_SERIAL_NO), localized(whole(setting.SerialNo)));
  if (simFirst) justified(ui(UI_MSG_SIM_CARD_ID), localized(whole(setting.SimCardId)));
  justified(ui(UI_MSG_MERCHANT), localized(orZeros(whole(config.MerchantNo))));
  justified(ui(UI_MSG_POSTAL_CODE), localized(whole(config.MerchantPostalCode)));
}

std::string terminalLabel() { return ui(UI_MSG_TERMINAL) + ": " + localized(orZeros(whole(config.TerminalNo))); }

// The SSL names are reversed for a Persian line, which is mirrored whole; an English line shows
// them as they are.
std::string sslValue() {
  static const char* const kNames[] = {nullptr, "SSLv3", "TLSv1p2"};
  // Only 1 and 2 have names; any other value, 0 included, prints the Off message.
  if (setting.SslType < 1 || setting.SslType > 2) return ui(UI_MSG_OFF);
  std::string name = kNames[setting.SslType];
  // For example SSLv3 becomes 3vLSS, so it reads in order once the whole line is mirrored.
  if (currentLanguage() != LANGUAGE_ENGLISH) name.assign(name.rbegin(), name.rend());
  return name;
}

void printHostLink() {
  // Only GPRS, LAN and PSTN hosts print link lines here; any other kind, Wi-Fi included, prints
  // nothing.
  switch (setting.HostConnectionType) {
    case LINK_GPRS:
    case LINK_LAN: {
      const bool gprs = setting.HostConnectionType == LINK_GPRS;
      const std::string address = gprs ? whole(setting.GprsIp) : whole(setting.LanIp);
      const std::string port = gprs ? whole(setting.GprsPort) : whole(setting.LanPort);
      justified(ui(UI_MSG_SERVER_ADDRESS), localized(address + " : " + port));
      justified(ui(UI_MSG_SSL), sslValue());
      return;
    }
    case LINK_PSTN: {
      static const int kLines[] = {UI_MSG_PHONE_LINE_1, UI_MSG_PHONE_LINE_2, UI_MSG_PHONE_LINE_3};
      for (int i = 0; i < 3; ++i)
        justified(ui(kLines[i]), localized(whole(setting.Pstn[i].OutLineNo) + "-" + whole(setting.Pstn[i].PhoneNumber)));
      return;
    }
    default:
      return;
  }
}

// Reads from mnginit.ini, the file the support management entry writes, into a buffer that starts
// empty.
std::string mngValue(const char* section, const char* key) {
  char value[SDK_INI_VALUE_MAX] = "";
  getIniKeyValue(FILE_MNGINIT, section, key, value, sizeof value);
  return value;
}

void printManagementServers() {
  // Dial-up terminals print two phone lines sharing the COMMUNICATE outline value instead of
  // server addresses.
  if (setting.HostConnectionType == LINK_PSTN) {
    const std::string outline = mngValue("COMMUNICATE", "outline");
    justified(ui(UI_MSG_PHONE_LINE_1), localized(outline + "-" + mngValue("TEL", "tel1")));
    justified(ui(UI_MSG_PHONE_LINE_2), localized(outline + "-" + mngValue("TEL", "tel2")));
    return;
  }
  // The servers the download client calls, whatever link the host is reached on.
  static const int kLabels[SDK_TMS_SERVER_COUNT] = {UI_MSG_TMS_SERVER_1, UI_MSG_TMS_SERVER_2};
  // Uses the same managementServerKeys as the support entry that edits them, so the ticket shows
  // what was last written to mnginit.ini.
  for (int i = 0; i < SDK_TMS_SERVER_COUNT; ++i) {
    const SdkTmsServerKeys keys = managementServerKeys(i);
    justified(ui(kLabels[i]), localized(mngValue(keys.section, keys.server) + " : " + mngValue(keys.section, keys.port)));
  }
}

void printServices() {
  struct Service {
    int message;
    const int* on;
  };
  // Each service prints On or Off from its setting flag, read at the time the ticket prints.
  const Service kServices[] = {
      {UI_MSG_PURCHASE, &setting.SupportPurchase},
      {UI_MSG_PURCHASE_WITH_ID, &setting.SupportPurchaseId},
      {UI_MSG_SUBSIDY_PURCHASE, &setting.SupportSubsidyPurchase},
      {UI_MSG_BALANCE_INQUIRY, &setting.SupportBalance},
      {UI_MSG_DIRECT_TOPUP, &setting.SupportTopupCharge},
      {UI_MSG_CHARGE_VOUCHER, &setting.SupportVoucherCharge},
      {UI_MSG_BILL_PAYMENT, &setting.SupportBillPayment},
      {UI_MSG_ROLL_REQUEST, &setting.SupportRollRequest},
      {UI_MSG_SIM_REGISTRATION, &setting.SupportSimCardRegister},
      {UI_MSG_SHARE_AT_ORIGIN_SERVICE, &setting.SupportShareAtOrigin},
  };
  for (const Service& s : kServices) justified(ui(s.message), ui(*s.on ? UI_MSG_ON : UI_MSG_OFF));
}

// The terminal's language for the life of the guard; the fonts follow at the printer check and
// again when the old language comes back.
class LanguageForTicket {
 public:
  // The destructor restores the saved language and resets the fonts on every way out of the scope;
  // copying is deleted so the restore runs only once.
  explicit LanguageForTicket(int language) : saved_(setting.Language) { setting.Language = language; }
  ~LanguageForTicket() {
    setting.Language = saved_;
    setPrinterFont();
  }
  LanguageForTicket(const LanguageForTicket&) = delete;
  LanguageForTicket& operator=(const LanguageForTicket&) = delete;

 private:
  int saved_;
};

// Any non-negative result from printTicketEnd becomes 0; a negative one is passed on unchanged.
int printed(int result) { return result >= 0 ? 0 : result; }

}  // namespace

int printConnectionType(int type) {
  struct Kind {
    int type;
    int message;
  };
  static const Kind kKinds[] = {
      {LINK_GPRS, UI_MSG_LINK_GPRS}, {LINK_WIFI, UI_MSG_WIFI}, {LINK_LAN, UI_MSG_LINK_LAN}, {LINK_PSTN, UI_MSG_LINK_PSTN}};
  std::string value;
  // A type not in the table prints the label with an empty value.
  for (const Kind& k : kKinds)
    if (k.type == type) value = ui(k.message);
  return justified(ui(UI_MSG_CONNECTION_TYPE), value);
}

int printConfigTicket() {
  // Each ticket checks the printer first and returns -1 without printing anything when the check
  // fails.
  if (isPrinterOk() != 0) return -1;
  printTicketType(kConfigHeaderKind, "", 0, 0);
  // The configuration ticket dates itself from config.MerchantSwDt; the software ticket uses the
  // clock instead.
  justified(terminalLabel(), localized(shownDateTime(whole(config.MerchantSwDt))));
  printBarcode(whole(config.TerminalNo));
  printMerchantIdentity(false);
  printAccounts();
  justified(ui(UI_MSG_SIM_CARD_ID), localized(whole(setting.SimCardId)));
  printBarcode(whole(setting.SimCardId));
  TRACE("printConfigTicket");
  return printed(printTicketEnd(kInfoMerchantSpacing));
}

int printPosSoftwareInfoTicket() {
  if (isPrinterOk() != 0) return -1;
  printTicketType(kConfigHeaderKind, "", 0, 0);
  justified(terminalLabel(), localized(shownDateTime(nowCompact())));
  // The software ticket passes true, putting the SIM line inside the identity block.
  printMerchantIdentity(true);
  printAccounts();
  printSeparator(1);
  printTicketType(kLinkHeaderKind, "", 0, 0);
  printConnectionType(setting.HostConnectionType);
  justified(ui(UI_MSG_NII), localized(whole(setting.DestNii)));
  printHostLink();
  printSeparator(1);
  printTicketType(kTextHeaderKind, "TMS", 0, 0);
  printManagementServers();
  printSeparator(1);
  printTicketType(kTextHeaderKind, "", 0, UI_MSG_SERVICES);
  printServices();
  return printed(printTicketEnd(kInfoMerchantSpacing));
}

int printPosHardwareInfoTicket() {
  // Made before the printer check, so the early return also restores the terminal's language and
  // fonts.
  LanguageForTicket english(LANGUAGE_ENGLISH);
  if (isPrinterOk() != 0) return -1;
  // The guard changes only the language; the fonts are set here to match it, once the printer is
  // known to be ready.
  setPrinterFont();
  printTicketType(kTextHeaderKind, "", 0, UI_MSG_HARDWARE_TICKET_TITLE);
  printDateTime(UI_MSG_DATE_TIME, nowCompact().c_str());
  printSeparator(0);
  // Fixed text apart from the serial number; the lines starting with a tab continue the line above
  // them.
  const std::string lines[] = {
      "Name: G3",
      "SN: " + whole(setting.SerialNo),
      "CPU Info: PCI PTS POI v4",
      "HW Version: V1.x/01",
      "Firmware: 0258G3V404",
      "PIN Support: Online & Offline",
      "Key Management: ",
      "\tDUKPT, MK/SK, Fixed",
      "Function Provided: Display, ICCR, ",
      "\tMSR, ContactLess, PIN Entry",
      "Memory Info: 128M SDRAM:64M",
      "OS Info: Linux 2.6.31",
      "EMV Kernel Info:",
      "\tEMV Kernel (Level2) Approval",
      "Reference:",
      "\t2-02890-1-2C-BCS-0714-4.3.c",
  };
  // Each line goes through the justified printer with an empty value, taking the body font and the
  // start alignment.
  for (const std::string& line : lines) justified(line, "");
  return printed(printTicketEnd(kInfoMerchantSpacing));
}

int printKCVinfoTicket() {
  if (isPrinterOk() != 0) return -1;
  printTicketType(kTextHeaderKind, "KCV INFO", 0, 0);
  printDateTime(UI_MSG_DATE_TIME, nowCompact().c_str());
  struct Key {
    const char* label;
    const unsigned char* kcv;
  };
  const Key kKeys[] = {{"MASTER", config.MasterKeyKcv},
                       {"MAC", config.MacKeyKcv},
                       {"PIN", config.PinKeyKcv},
                       {"DATA", config.DataKeyKcv}};
  for (const Key& k : kKeys) {
    // Only the first three bytes of each check value print, as hex pairs joined by dashes: bytes
    // 0x1A, 0x2B, 0x3C give 1A-2B-3C.
    char value[16];
    std::snprintf(value, sizeof value, "%02X-%02X-%02X", k.kcv[0], k.kcv[1], k.kcv[2]);
    justified(k.label, value);
  }
  return printed(printTicketEnd(kInfoMerchantSpacing));
}
