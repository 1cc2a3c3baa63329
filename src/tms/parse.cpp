// Applying a parameter file: param_decode.cpp reads it and judges each entry; what it accepts is
// written here to setting.ini or mnginit.ini and to the records.
#include <sdk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/management_servers.h"
#include "core/settings.h"
#include "core/text_field.h"
#include "tms/param_decode.h"
#include "tms/param_table.h"
#include "tms/tms.h"
#include "trace/trace.h"

namespace {

// The server's link numbers and the terminal's (0 GPRS, 2 LAN, 3 PSTN); others leave the link.
struct LinkNumber {
  char server;
  int terminal;
};
// Only the value's first byte is compared: "3" sets LAN (2), "1" PSTN (3); any other byte leaves
// HostConnectionType as it was, and that old number is still written and passed on.
constexpr LinkNumber kLinkNumbers[] = {{'1', 3}, {'2', 0}, {'3', 2}};

// Adjacent string literals join into one shell command that copies FILE_MNGINIT to FILE_MNGLOCAL.
constexpr const char* kCopyMngInit = "cp " FILE_MNGINIT " " FILE_MNGLOCAL;

// Tms rows go to FILE_MNGINIT, all others to FILE_SETTING. A failed write is only traced: the
// in-memory field set just before keeps the new value.
void writeKey(const ParamRow& row, const char* value) {
  const char* file = row.target == ParamTarget::Tms ? FILE_MNGINIT : FILE_SETTING;
  int r = addIniKeyValue(file, row.section, row.key, value);
  if (r < 0) TRACE("ParseTmsParam::writing [%s][%s] failed [%d]", row.section, row.key, r);
}

// The stored key holds the terminal's number, not the server's digit.
void applyLinkType(const ParamRow& row, const char* value) {
  for (const LinkNumber& link : kLinkNumbers)
    if (value[0] == link.server) setting.HostConnectionType = link.terminal;
  char number[12];
  std::snprintf(number, sizeof number, "%d", setting.HostConnectionType);
  writeKey(row, number);
  managementFollowsLink(setting.HostConnectionType);
}

void apply(const ParamRow& row, const char* value) {
  if (row.effect == ParamEffect::LinkType) {
    applyLinkType(row, value);
    return;
  }
  char* base = row.target == ParamTarget::Tms ? reinterpret_cast<char*>(&tmsSetting)
                                              : reinterpret_cast<char*>(&setting);
  // atoi makes a value with no leading digits 0.
  if (row.isInt) {
    int number = std::atoi(value);
    std::memcpy(base + row.offset, &number, sizeof number);
  } else {
    copyTextField(base + row.offset, row.capacity, value);
  }
  writeKey(row, value);
  // A new supervisor password also clears the support lock and its failure count, in memory and in
  // setting.ini.
  if (row.effect == ParamEffect::SupervisorPass) {
    setting.SupportUserLock[0] = '\0';
    addIniKeyValue(FILE_SETTING, "MISC", "SupportUserLock", "0");
    setting.SupportUserFailedTimes = 0;
    addIniKeyValue(FILE_SETTING, "MISC", "SupportUserFailedTimes", "0");
  }
}

void copyMngInitToLocal() {
  int status = 0;
  sdkSysCmd(kCopyMngInit, &status);
}

// One entry as the decoder judged it: traced, and applied when accepted.
void applyEntry(const ParamEntry& e, void*) {
  TRACE("i[%d]LabelBuf[%s]", e.index, e.label);
  switch (e.verdict) {
    case ParamVerdict::Unknown:
    case ParamVerdict::WrongLength:
      break;
    case ParamVerdict::TooLongForField:
      TRACE("ParseTmsParam::[%s] value of %d bytes does not fit its field", e.label, e.valueLength);
      break;
    case ParamVerdict::PasswordRefused:
      TRACE("ParseTmsParam::[%s] a password the password dialog cannot take; the old one stays", e.label);
      break;
    case ParamVerdict::TracedOnly:
    case ParamVerdict::Applied:
      TRACE(e.row->traceText, e.row->secret ? "****" : e.value);
      if (e.verdict == ParamVerdict::Applied) apply(*e.row, e.value);
      break;
  }
  // Runs after every visited entry, whatever its verdict, so the local copy follows mnginit.ini
  // entry by entry.
  copyMngInitToLocal();
}

}  // namespace

int ParseTmsParam(const unsigned char* data, int length) {
  // Checked here as well so the trace reports a short file; the decoder returns the same code for
  // it.
  if (!data || length < TMS_PARAM_HEADER_BYTES) {
    TRACE("received data: %d bytes, shorter than the header", data ? length : 0);
    return TMS_PARSE_TOO_SHORT;
  }
  // The header and entry table only: values may hold passwords.
  TRACE_HEX("received data:", data, TMS_PARAM_HEADER_BYTES);
  // The entry count, little-endian in the header's last two bytes, as the decoder reads it.
  TRACE("IndexNumber=%d\r\n", data[TMS_PARAM_HEADER_BYTES - 2] | (data[TMS_PARAM_HEADER_BYTES - 1] << 8));
  ParamFileSummary summary;
  // 0 unless the file is too short: a stop part-way leaves the earlier entries applied and is only
  // traced below.
  int result = decodeTmsParamFile(data, length, applyEntry, nullptr, &summary);
  if (summary.stop != ParamStop::None) {
    char why[96];
    describeParamStop(summary, why, sizeof why);
    TRACE("ParseTmsParam::decoding stops: %s (of %d bytes read)", why, summary.bytesRead);
  }
  return result;
}
