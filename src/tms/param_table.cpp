// The parameter ID table. A value longer than its field holds is refused like a value of the wrong
// length, so that setting.ini and the record never disagree.
#include "tms/param_table.h"

#include <cstddef>
#include <cstring>

#include "core/settings.h"
#include "tms/tms.h"

namespace {

// A row for an int field of `setting`: the key is the field's own name, capacity 0 keeps
// verdictOf's field-size check off, and apply() in parse.cpp copies an int's bytes to the offset,
// so the field must be an int.
#define S_INT(id, min, max, text, section, field)                                                    \
  {id, min, max, text, ParamTarget::Setting, section, #field, true, offsetof(Setting, field), 0, false, \
   ParamEffect::Plain}
// A text field of `setting`: capacity is the field's size, and verdictOf refuses a value of that
// many bytes or more, keeping one byte for the terminator. With a char[16] field and max 16, a
// 16-byte value passes the row's lengths yet is skipped as TooLongForField, while 15 bytes are
// applied.
#define S_TEXT(id, min, max, text, section, field)                                                   \
  {id, min, max, text, ParamTarget::Setting, section, #field, false, offsetof(Setting, field),         \
   sizeof(Setting::field), false, ParamEffect::Plain}
// As S_TEXT, but secret: applyEntry traces "****" in place of the value.
#define S_SECRET(id, min, max, text, section, field)                                                 \
  {id, min, max, text, ParamTarget::Setting, section, #field, false, offsetof(Setting, field),         \
   sizeof(Setting::field), true, ParamEffect::Plain}
#define S_PSTN(id, max, text, line, field)                                                           \
  {id, 0, max, text, ParamTarget::Setting, "PSTN", #field #line, false,                               \
   offsetof(Setting, Pstn) + (line - 1) * sizeof(PstnLine) + offsetof(PstnLine, field),              \
   sizeof(PstnLine::field), false, ParamEffect::Plain}
// A field of `tmsSetting` under an explicit key; writeKey sends Tms rows to mnginit.ini, not
// setting.ini.
#define T_INT(id, min, max, text, section, key, field)                                               \
  {id, min, max, text, ParamTarget::Tms, section, key, true, offsetof(TmsSetting, field), 0, false,     \
   ParamEffect::Plain}
// Text fields of `tmsSetting` accept a minimum of 0 bytes; their capacity bounds them as with
// S_TEXT.
#define T_TEXT(id, max, text, section, key, field)                                                   \
  {id, 0, max, text, ParamTarget::Tms, section, key, false, offsetof(TmsSetting, field),                \
   sizeof(TmsSetting::field), false, ParamEffect::Plain}
// As T_TEXT, traced as "****".
#define T_SECRET(id, max, text, section, key, field)                                                 \
  {id, 0, max, text, ParamTarget::Tms, section, key, false, offsetof(TmsSetting, field),                \
   sizeof(TmsSetting::field), true, ParamEffect::Plain}
// No section, key or offset: verdictOf makes these TracedOnly, so apply() is never reached for
// them. Their min and max still count: a value of the wrong length is WrongLength and is not even
// traced.
#define TRACED(id, min, max, text) \
  {id, min, max, text, ParamTarget::TraceOnly, nullptr, nullptr, false, 0, 0, false, ParamEffect::Plain}
// A traced-only row whose value shows as "****".
#define TRACED_SECRET(id, min, max, text) \
  {id, min, max, text, ParamTarget::TraceOnly, nullptr, nullptr, false, 0, 0, true, ParamEffect::Plain}

// Searched front to back by findParamRow, so with a repeated id only the first row would count.
// "01000001" accepts exactly 9 bytes; 8 or 10 are WrongLength. The rows written out in full are
// the ones whose effect is not Plain: the link type, which is mapped before it is stored, and the
// two staff passwords, which verdictOf checks with passwordCanBeTyped and whose 6-byte maximum is
// still bounded by their field's capacity.
const ParamRow kRows[] = {
    TRACED("01000001", 9, 9, "/> MerchantNo[%s]"),
    TRACED("01000002", 0, 40, "/> MerchantName[%s]"),
    TRACED("01000003", 0, 20, "/> MerchantTel[%s]"),
    TRACED("01000004", 0, 20, "/> MerchantPostalCode[%s]"),
    TRACED("01000005", 8, 8, "/> Terminal[%s]"),
    TRACED("01000006", 0, 40, "/> MerchantNameEn[%s]"),
    TRACED("01000009", 1, 1, "/> Language[%s]"),
    TRACED("01000010", 1, 1, "/> AutoSettle times[%s]"),
    S_INT("01000011", 1, 1, "/> Support Purchase[%s]", "MenuControl", SupportPurchase),
    S_INT("01000012", 1, 1, "/> Support Topup[%s]", "MenuControl", SupportTopupCharge),
    S_INT("01000013", 1, 1, "/> Support Query[%s]", "MenuControl", SupportBalance),
    S_INT("01000014", 1, 1, "/> Support BillPayment[%s]", "MenuControl", SupportBillPayment),
    TRACED("01000015", 1, 1, "/> Support SubMenu[%s]"),
    TRACED("01000016", 1, 1, "/> Support IranianGoods[%s]"),
    TRACED("01000017", 0, 100, "/> English Advertisement[%s]"),
    TRACED("01000018", 0, 100, "/> Persian Advertisement[%s]"),
    S_INT("01000019", 1, 1, "/> Support Voucher[%s]", "MenuControl", SupportVoucherCharge),
    TRACED("01000020", 1, 1, "/> Support PCPOS[%s]"),
    TRACED("01000021", 1, 1, "/> Support Persian Advertisement[%s]"),
    S_INT("01000022", 1, 1, "/> Support Roll Request[%s]", "MenuControl", SupportRollRequest),
    TRACED("01000023", 1, 1, "/> Support USSD[%s]"),
    S_INT("01000024", 1, 1, "/> Support PurchaseId[%s]", "MenuControl", SupportPurchaseId),
    TRACED("01000025", 1, 1, "/> Support ShiftManagement[%s]"),
    TRACED("01000026", 1, 1, "/> Support Switch IP [%s]"),
    TRACED("01000027", 1, 1, "/> Support Qr or BarCode[%s]"),
    S_TEXT("02000001", 2, 3, "/> Dest Nii[%s]", "MISC", DestNii),
    S_TEXT("02000002", 2, 3, "/> Source Nii[%s]", "MISC", SourceNii),
    TRACED("02000003", 1, 1, "/> Use SSL[%s]"),
    S_INT("02000004", 1, 1, "/> SSL Protocol[%s]", "SSL", SslType),
    S_INT("02000005", 1, 1, "/> SSL Verify Peer[%s]", "SSL", VerifyPeer),
    {"02000006", 1, 1, "/> COMMU Type[%s]", ParamTarget::Setting, "MISC", "HostConnectionType", true,
     offsetof(Setting, HostConnectionType), 0, false, ParamEffect::LinkType},
    TRACED("02000007", 0, 3, "/> COMMUNICATION TIMEOUT[%s]"),
    TRACED("02000008", 1, 1, "/> Enable TIMEOUT[%s]"),
    S_INT("02000009", 1, 1, "/> ReDial Timese[%s]", "MISC", RedialTimes),
    TRACED("02000010", 1, 1, "/> Connection Mode[%s]"),
    S_TEXT("03000001", 0, 16, "/> NetServer IP1[%s]", "LAN", LanIp),
    S_TEXT("03000002", 0, 6, "/> NetServer PORT1[%s]", "LAN", LanPort),
    S_TEXT("03000003", 0, 16, "/> Client IP1[%s]", "LAN", LanLocalIp),
    S_TEXT("03000004", 0, 16, "/> NetMask[%s]", "LAN", LanLocalNetMask),
    S_TEXT("03000005", 0, 16, "/> GateWay[%s]", "LAN", LanLocalNetGate),
    TRACED("03000006", 0, 16, "/> NetServer IP2[%s]"),
    TRACED("03000007", 0, 6, "/> NetServer PORT2[%s]"),
    S_TEXT("03000008", 0, 50, "/> GPRS APN[%s]", "GPRS", ApnName),
    S_TEXT("03000009", 0, 16, "/> GPRS SERVER IP1[%s]", "GPRS", GprsIp),
    S_TEXT("03000010", 0, 6, "/> GPRS SERVER  PORT1[%s]", "GPRS", GprsPort),
    TRACED("03000011", 0, 16, "/> GPRS SERVER IP2[%s]"),
    TRACED("03000012", 0, 6, "/> GPRS SERVER  PORT2[%s]"),
    TRACED("03000013", 1, 1, "/> Need GPRS User Name[%s]"),
    S_TEXT("03000014", 0, 50, "/> GPRS User Name1[%s]", "GPRS", ApnUser),
    S_SECRET("03000015", 0, 50, "/> GPRS User Password1[%s]", "GPRS", ApnPass),
    TRACED("03000016", 0, 50, "/> GPRS User Name2[%s]"),
    TRACED_SECRET("03000017", 0, 50, "/> GPRS User Password2[%s]"),
    S_PSTN("03000018", 8, "/> Prefix Number1[%s]", 1, OutLineNo),
    S_PSTN("03000019", 20, "/> Tel Number1[%s]", 1, PhoneNumber),
    S_PSTN("03000020", 8, "/> Prefix Number2%s]", 2, OutLineNo),
    S_PSTN("03000021", 20, "/> Tel Number2[%s]", 2, PhoneNumber),
    S_PSTN("03000022", 8, "/> Prefix Number3[%s]", 3, OutLineNo),
    S_PSTN("03000023", 20, "/> Tel Number3[%s]", 3, PhoneNumber),
    TRACED("03000024", 1, 1, "/> Need PreDial[%s]"),
    TRACED("03000025", 1, 1, "/> Dial Time Mode[%s]"),
    S_INT("03000026", 1, 1, "/> Ethernet is DHCP[%s]", "LAN", LanIsDhcp),
    TRACED("03000027", 0, 50, "/> GPRS APN2[%s]"),
    TRACED("03000028", 1, 1, "/> Need GPRS UserName2[%s]"),
    TRACED("03000029", 0, 16, "/> NetServer IP3[%s]"),
    TRACED("03000030", 0, 6, "/> NetServer Port3[%s]"),
    TRACED("03000031", 0, 16, "/> GPRS Server IP3[%s]"),
    TRACED("03000032", 0, 6, "/> GPRS Server Port3[%s]"),
    TRACED("03000033", 0, 50, "/> GPRS APN[%s]"),
    TRACED("03000034", 1, 1, "/> Need GPRS UserName3[%s]"),
    TRACED("03000035", 0, 50, "/> GPRS UserName3[%s]"),
    TRACED_SECRET("03000036", 0, 50, "/> GPRS Password3[%s]"),
    {"05000001", 0, 6, "/> MerchantPass[%s]", ParamTarget::Setting, "MISC", "MerchantPass", false,
     offsetof(Setting, MerchantPass), sizeof(Setting::MerchantPass), true, ParamEffect::MerchantPass},
    {"05000004", 0, 6, "/> SupervisorPass[%s]", ParamTarget::Setting, "MISC", "SupervisorPass", false,
     offsetof(Setting, SupervisorPass), sizeof(Setting::SupervisorPass), true, ParamEffect::SupervisorPass},
    T_INT("06000002", 0, 3, "/> COMMUNICATE Timeout [%s]", "COMMUNICATE", "timeout", Timeout),
    T_TEXT("06000003", 16, "/> TMS LanServer1 IP[%s]", "LAN", "server1", LanServer1),
    T_TEXT("06000004", 6, "/> TMS LanPort1[%s]", "LAN", "port1", LanPort1),
    T_TEXT("06000005", 16, "/> TMS LanServer2 IP[%s]", "LAN", "server2", LanServer2),
    T_TEXT("06000006", 6, "/> TMS LanPort2[%s]", "LAN", "port2", LanPort2),
    T_TEXT("06000008", 16, "/> TMS LanLocal1[%s]", "LAN", "local1", LanLocal1),
    T_TEXT("06000009", 16, "/> TMS LanMask1[%s]", "LAN", "mask1", LanMask1),
    T_TEXT("06000010", 16, "/> TMS LanGate1[%s]", "LAN", "gate1", LanGate1),
    T_TEXT("06000011", 50, "/> TMS GprsApn1[%s]", "GPRS", "apn1", GprsApn1),
    T_TEXT("06000012", 16, "/> TMS GprsServer1[%s]", "GPRS", "server1", GprsServer1),
    T_TEXT("06000013", 6, "/> TMS GprsPort1[%s]", "GPRS", "port1", GprsPort1),
    T_TEXT("06000017", 50, "/> TMS GprsApn2[%s]", "GPRS", "apn2", GprsApn2),
    T_TEXT("06000018", 16, "/> TMS GprsServer2[%s]", "GPRS", "server2", GprsServer2),
    T_TEXT("06000019", 6, "/> TMS GprsPort2[%s]", "GPRS", "port2", GprsPort2),
    T_TEXT("06000023", 8, "/> TMS Outline[%s]", "COMMUNICATE", "outline", outline),
    T_TEXT("06000024", 20, "/> TMS PPPtel[%s]", "PPP", "tel", PPPtel),
    T_TEXT("06000025", 50, "/> TMS PPPuser[%s]", "PPP", "user", PPPuser),
    T_SECRET("06000026", 50, "/> TMS PPPpwd[%s]", "PPP", "pwd", PPPpwd),
    T_TEXT("06000027", 16, "/> TMS PPPServer[%s]", "PPP", "server1", PPPServer),
    T_TEXT("06000028", 6, "/> TMS PPPPort[%s]", "PPP", "port1", PPPPort),
};

}  // namespace

// A linear scan: a label matches only when its first eight bytes equal an id and its ninth is the
// terminator, so labels of other lengths find nothing. label must have at least nine readable
// bytes; the decoder's ParamEntry label holds exactly eight plus the terminator.
const ParamRow* findParamRow(const char* label) {
  for (const ParamRow& row : kRows)
    if (std::strncmp(row.id, label, 8) == 0 && label[8] == '\0') return &row;
  return nullptr;
}

// Derived from the array's size, so it follows any row added or removed.
size_t paramRowCount() { return sizeof kRows / sizeof kRows[0]; }

// No range check here: index must be below paramRowCount().
const ParamRow& paramRowAt(size_t index) { return kRows[index]; }
