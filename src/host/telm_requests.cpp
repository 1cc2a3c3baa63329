// The requests of the dialect. One table says which value every field of every request carries;
// the builders only prepare those values (clock, STAN, track 2, field 48) and hand over.
#include <cstdio>

#include "calendar/calendar.h"
#include "core/settings.h"
#include "core/version.h"
#include "host/private_data.h"
#include "host/telm.h"
#include "host/telm_internal.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "record/transaction_record.h"
#include "trace/trace.h"

namespace {

enum RequestKind { kFinancial, kBalance, kAdvice, kReversal, kLogon, kKindCount };

// Where a field's value comes from.
enum class From {
  None,
  RecordMti,
  FixedMti,          // the request's own message type
  Pan,
  ProcessCode,
  LogonProcessCode,
  Price,
  ZeroAmount,
  LastStan,          // LastStanNo of the trace counters
  Stan,              // the STAN counter as advanced or kept by the builder
  RecordTime,        // Time of the record, just written from the clock
  LocalTime,         // the clock, not stored
  LocalDate,
  ExpireDate,
  SerialNo,
  Track2,
  TerminalNo,
  MerchantNo,
  PrivateData,       // PrivateData of the record
  OriginalData,      // the original transaction, built here
  PinBlock,
};

struct FieldRow {
  int field;
  From from[kKindCount];  // financial, balance, advice, reversal, logon
};

// clang-format off
const FieldRow kRequestFields[] = {
  { 0, {From::RecordMti,   From::RecordMti,   From::FixedMti,     From::FixedMti,     From::FixedMti}},
  { 2, {From::Pan,         From::Pan,         From::Pan,          From::Pan,          From::None}},
  { 3, {From::ProcessCode, From::ProcessCode, From::ProcessCode,  From::ProcessCode,  From::LogonProcessCode}},
  { 4, {From::Price,       From::ZeroAmount,  From::Price,        From::Price,        From::None}},
  { 8, {From::LastStan,    From::LastStan,    From::LastStan,     From::LastStan,     From::LastStan}},
  {11, {From::Stan,        From::Stan,        From::Stan,         From::Stan,         From::Stan}},
  {12, {From::RecordTime,  From::RecordTime,  From::LocalTime,    From::LocalTime,    From::LocalTime}},
  {13, {From::LocalDate,   From::LocalDate,   From::LocalDate,    From::LocalDate,    From::LocalDate}},
  {14, {From::ExpireDate,  From::ExpireDate,  From::None,         From::None,         From::None}},
  {34, {From::SerialNo,    From::SerialNo,    From::SerialNo,     From::SerialNo,     From::SerialNo}},
  {35, {From::Track2,      From::Track2,      From::None,         From::None,         From::None}},
  {41, {From::TerminalNo,  From::TerminalNo,  From::TerminalNo,   From::TerminalNo,   From::TerminalNo}},
  {42, {From::MerchantNo,  From::MerchantNo,  From::MerchantNo,   From::MerchantNo,   From::MerchantNo}},
  {48, {From::PrivateData, From::None,        From::OriginalData, From::OriginalData, From::None}},
  {52, {From::PinBlock,    From::PinBlock,    From::None,         From::None,         From::None}},
};
// clang-format on

const char* const kFixedMti[kKindCount] = {nullptr, nullptr, TELM_MTI_ADVICE, TELM_MTI_REVERSAL,
                                           TELM_MTI_LOGON};

// The values a builder computes at the moment it builds.
struct Prepared {
  RequestKind kind;
  char localTime[16];
  char localDate[24];
  char stan[16];
  char lastStan[16];
  char originalData[256];
};

// Reads the clock into the texts of fields 12 and 13; with record, also DateTime, Date and Time of
// the transaction.
void readClock(Prepared* p, bool record) {
  int now[6] = {0, 1, 1, 0, 0, 0};
  getRtcDateTime(now);
  std::snprintf(p->localTime, sizeof p->localTime, "%02d%02d%02d", now[3] % 100, now[4] % 100,
                now[5] % 100);
  std::snprintf(p->localDate, sizeof p->localDate, "20%02d%02d%02d", now[0] % 100, now[1] % 100,
                now[2] % 100);
  if (!record) return;
  char text[24];
  std::snprintf(text, sizeof text, "20%02d%02d%02d%02d%02d%02d", now[0] % 100, now[1] % 100,
                now[2] % 100, now[3] % 100, now[4] % 100, now[5] % 100);
  setField(currentTransaction.DateTime, text);
  setField(currentTransaction.Time, p->localTime);
  setField(currentTransaction.Date, p->localDate + 2);
}

// Advances (mode 0) or keeps (mode 10) the STAN and takes both counters. False when the counters
// cannot be read: a request without its own trace number must not leave.
bool takeStan(Prepared* p, int mode) {
  int stan = setStanNumber(mode);
  if (stan < 0) {
    TRACE("trace counters unreadable[%d]: no request built\r\n", stan);
    return false;
  }
  std::snprintf(p->stan, sizeof p->stan, "%06d", stan % 1000000);
  std::snprintf(p->lastStan, sizeof p->lastStan, "%.6s", turnRow.LastStanNo);
  return true;
}

// Sets one field; false when the codec refuses it.
bool setFieldValue(int field, From from, const Prepared& p, IsoMsg* msg) {
  const TransactionRecord& t = currentTransaction;
  const char* text = nullptr;
  switch (from) {
    case From::None: return true;
    case From::RecordMti: text = t.MTI; break;
    case From::FixedMti: text = kFixedMti[p.kind]; break;
    case From::Pan: text = t.PAN; break;
    case From::ProcessCode: text = t.ProcessCode; break;
    case From::LogonProcessCode: text = TELM_PROCESS_CODE_LOGON; break;
    case From::Price: text = t.Price; break;
    case From::ZeroAmount: text = "000000000000"; break;
    case From::LastStan: text = p.lastStan; break;
    case From::Stan: text = p.stan; break;
    case From::RecordTime: text = t.Time; break;
    case From::LocalTime: text = p.localTime; break;
    case From::LocalDate: text = p.localDate; break;
    case From::ExpireDate: text = t.ExpireDate; break;
    case From::SerialNo: text = setting.SerialNo; break;
    case From::Track2: text = t.Track2; break;
    case From::TerminalNo: text = config.TerminalNo; break;
    case From::MerchantNo: text = config.MerchantNo; break;
    case From::PrivateData: text = t.PrivateData; break;
    case From::OriginalData: text = p.originalData; break;
    case From::PinBlock: return isoMsgSetField(field, t.PinBlock, sizeof t.PinBlock, msg) == ISO_OK;
  }
  return isoMsgSetString(field, text, msg) == ISO_OK;
}

// Sets the fields of the request, packs it with its MAC and frames it into out.
int buildRequest(const Prepared& p, unsigned char* out, int outSize) {
  telm::Message m;
  for (const FieldRow& row : kRequestFields) {
    if (!setFieldValue(row.field, row.from[p.kind], p, m.msg.get())) {
      TRACE("field %d cannot be stored: no request built\r\n", row.field);
      return 0;
    }
  }

  // The MAC covers the packed message without its last 8 bytes, which are field 64 itself; the
  // first pack only fixes the layout those bytes sit in.
  unsigned char packed[TELM_MAX_MESSAGE * 2];
  std::uint32_t length = 0;
  IsoError error{};
  isoMsgSetString(64, "00000000", m.msg.get());
  if (isoMsgPackEx(&m.defs, m.msg.get(), packed, sizeof packed, &length, &error) != ISO_OK) {
    TRACE("pack failed at field %d: %s\r\n", error.field, error.reason);
    return 0;
  }
  unsigned char mac[8] = {0};
  int macResult = getMac(packed, static_cast<int>(length) - 8, 16, mac);
  if (macResult != 0) TRACE("getMac[%d]: the host will refuse this request\r\n", macResult);
  isoMsgSetField(64, mac, sizeof mac, m.msg.get());
  if (isoMsgPackEx(&m.defs, m.msg.get(), packed, sizeof packed, &length, &error) != ISO_OK) {
    TRACE("pack failed at field %d: %s\r\n", error.field, error.reason);
    return 0;
  }
  telm::traceDump(m.defs, *m.msg);
  if (outSize < 0) outSize = 0;
  return telmWriteFrame(packed, length, out, static_cast<std::size_t>(outSize));
}

// Purchase-like and balance requests: a new clock stamp and STAN in the record, track 2 normalised.
int buildCardRequest(RequestKind kind, unsigned char* out, int outSize) {
  Prepared p{};
  p.kind = kind;
  readClock(&p, true);
  if (!takeStan(&p, 0)) return 0;
  setField(currentTransaction.StanNo, p.stan);
  telmNormaliseTrack2(currentTransaction.Track2);
  if (kind == kFinancial) setField(currentTransaction.LastSucceedStan, p.lastStan);
  return buildRequest(p, out, outSize);
}

// Advice and reversal: the record is the stored original; only field 48 is made from it.
int buildFollowUp(RequestKind kind, unsigned char* out, int outSize) {
  Prepared p{};
  p.kind = kind;
  readClock(&p, false);
  if (!takeStan(&p, 10)) return 0;
  const TransactionRecord& t = currentTransaction;
  int built = kind == kAdvice
                  ? setApproveBit48(t.Date, t.Time, t.StanNo, t.RRN, appVersionId, p.originalData,
                                    sizeof p.originalData)
                  : setReverseBit48(t.Date, t.Time, t.StanNo, appVersionId, p.originalData,
                                    sizeof p.originalData);
  if (built != 0) TRACE("field 48 of the original transaction was cut\r\n");
  return buildRequest(p, out, outSize);
}

}  // namespace

int getFinantialTransactionTELM(unsigned char* request, int requestSize) {
  int length = buildCardRequest(kFinancial, request, requestSize);
  TRACE("getFinantialTransactionTELM length[%d]\r\n", length);
  return length;
}

int getBalanceTransactionTELM(unsigned char* request, int requestSize) {
  int length = buildCardRequest(kBalance, request, requestSize);
  TRACE("getBalanceTransactionTELM length[%d]\r\n", length);
  return length;
}

int getApproveTransactionTELM(unsigned char* request, int requestSize) {
  int length = buildFollowUp(kAdvice, request, requestSize);
  TRACE("getApproveTransactionTELM length[%d]\r\n", length);
  return length;
}

int getReverseTransactionTELM(unsigned char* request, int requestSize) {
  int length = buildFollowUp(kReversal, request, requestSize);
  TRACE("getReverseTransactionTELM length[%d]\r\n", length);
  return length;
}

int getNetworkTransactionTELM(unsigned char* request, int requestSize) {
  Prepared p{};
  p.kind = kLogon;
  readClock(&p, false);
  int length = takeStan(&p, 0) ? buildRequest(p, request, requestSize) : 0;
  TRACE("getNetworkTransactionTELM length[%d]\r\n", length);
  return length;
}
