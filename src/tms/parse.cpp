// Decoding the parameter file. Every offset and length comes from the file, so each is checked
// against the bytes actually read before it is used: an entry that points outside them ends
// decoding just like a malformed one, with the entries before it applied.
#include <sdk.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/management_servers.h"
#include "core/settings.h"
#include "core/text_field.h"
#include "tms/param_table.h"
#include "tms/tms.h"
#include "trace/trace.h"

namespace {

constexpr int kCountOffset = 32;
constexpr int kTableOffset = 34;
constexpr int kEntrySize = 8;
constexpr int kLabelLength = 8;
constexpr int kMaxValueLength = 512;

// The server's link numbers and the terminal's (0 GPRS, 2 LAN, 3 PSTN); others leave the link.
struct LinkNumber {
  char server;
  int terminal;
};
constexpr LinkNumber kLinkNumbers[] = {{'1', 3}, {'2', 0}, {'3', 2}};

constexpr const char* kCopyMngInit = "cp " FILE_MNGINIT " " FILE_MNGLOCAL;

int le16(const unsigned char* at) { return at[0] | (at[1] << 8); }

// Within [0, limit): start and length both from the file.
bool inside(int start, int length, int limit) { return start >= 0 && length >= 0 && start <= limit - length; }

void writeKey(const ParamRow& row, const char* value) {
  const char* file = row.target == ParamTarget::Tms ? FILE_MNGINIT : FILE_SETTING;
  int r = addIniKeyValue(file, row.section, row.key, value);
  if (r < 0) TRACE("ParseTmsParam::writing [%s][%s] failed [%d]", row.section, row.key, r);
}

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
  if (row.isInt) {
    int number = std::atoi(value);
    std::memcpy(base + row.offset, &number, sizeof number);
  } else {
    copyTextField(base + row.offset, row.capacity, value);
  }
  writeKey(row, value);
  if (row.effect == ParamEffect::SupervisorPass) {
    setting.SupportUserLock[0] = '\0';
    addIniKeyValue(FILE_SETTING, "MISC", "SupportUserLock", "0");
    setting.SupportUserFailedTimes = 0;
    addIniKeyValue(FILE_SETTING, "MISC", "SupportUserFailedTimes", "0");
  }
}

// One entry found inside the bytes read: looked up, checked, traced and applied.
void decodeEntry(const char* label, const char* value, int valueLength) {
  const ParamRow* row = findParamRow(label);
  if (!row) return;
  if (valueLength < row->minLength || valueLength > row->maxLength) return;
  if (!row->isInt && row->capacity > 0 && static_cast<size_t>(valueLength) >= row->capacity) {
    TRACE("ParseTmsParam::[%s] value of %d bytes does not fit its field", label, valueLength);
    return;
  }
  TRACE(row->traceText, row->secret ? "****" : value);
  if (row->target != ParamTarget::TraceOnly) apply(*row, value);
}

void copyMngInitToLocal() {
  int status = 0;
  sdkSysCmd(kCopyMngInit, &status);
}

}  // namespace

int ParseTmsParam(const unsigned char* data, int length) {
  if (!data || length < kTableOffset) {
    TRACE("received data: %d bytes, shorter than the header", data ? length : 0);
    return TMS_PARSE_TOO_SHORT;
  }
  if (length > TMS_PARAM_FILE_MAX_BYTES) length = TMS_PARAM_FILE_MAX_BYTES;
  // The header and entry table only: values may hold passwords.
  TRACE_HEX("received data:", data, kTableOffset);
  int count = le16(data + kCountOffset);
  TRACE("IndexNumber=%d\r\n", count);
  for (int i = 0; i < count; ++i) {
    int entry = kTableOffset + kEntrySize * i;
    if (!inside(entry, kEntrySize, length)) {
      TRACE("ParseTmsParam::entry %d lies past the %d bytes read", i, length);
      break;
    }
    int labelAt = le16(data + entry), labelLength = le16(data + entry + 2);
    int valueAt = le16(data + entry + 4), valueLength = le16(data + entry + 6);
    if (valueLength > kMaxValueLength || labelLength != kLabelLength) {
      TRACE("ParseTmsParam::entry %d malformed: label length %d, value length %d", i, labelLength, valueLength);
      break;
    }
    if (!inside(labelAt, labelLength, length) || !inside(valueAt, valueLength, length)) {
      TRACE("ParseTmsParam::entry %d points past the %d bytes read", i, length);
      break;
    }
    char label[kLabelLength + 1];
    std::memcpy(label, data + labelAt, kLabelLength);
    label[kLabelLength] = '\0';
    char value[kMaxValueLength + 1];
    std::memcpy(value, data + valueAt, static_cast<size_t>(valueLength));
    value[valueLength] = '\0';
    TRACE("i[%d]LabelBuf[%s]", i, label);
    decodeEntry(label, value, valueLength);
    copyMngInitToLocal();
  }
  return 0;
}
