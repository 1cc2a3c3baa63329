// Decoding the parameter file. Every offset and length comes from the file, so each is checked
// against the bytes actually read before it is used: an entry that points outside them ends
// decoding just like a malformed one. So does a value holding a control byte: written as it came,
// a line feed would add keys or sections of the sender's choosing to setting.ini, and any other
// control byte would make the file unreadable (the next start then puts the factory file in its
// place: host address, link, passwords and the rest lost).
#include "tms/param_decode.h"

#include <cstdio>
#include <cstring>

#include "security/passwords.h"
#include "tms/tms.h"

namespace {

constexpr int kTableOffset = TMS_PARAM_HEADER_BYTES;
constexpr int kCountOffset = kTableOffset - 2;
constexpr int kEntrySize = 8;
constexpr int kLabelLength = 8;
constexpr int kMaxValueLength = 512;

int le16(const unsigned char* at) { return at[0] | (at[1] << 8); }

// Within [0, limit): start and length both from the file.
bool inside(int start, int length, int limit) { return start >= 0 && length >= 0 && start <= limit - length; }

bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool isStaffPassword(const ParamRow& row) {
  return row.effect == ParamEffect::MerchantPass || row.effect == ParamEffect::SupervisorPass;
}

ParamVerdict verdictOf(const ParamRow* row, const char* value, int valueLength) {
  if (!row) return ParamVerdict::Unknown;
  if (valueLength < row->minLength || valueLength > row->maxLength) return ParamVerdict::WrongLength;
  if (!row->isInt && row->capacity > 0 && static_cast<size_t>(valueLength) >= row->capacity)
    return ParamVerdict::TooLongForField;
  if (isStaffPassword(*row) && !passwordCanBeTyped(value)) return ParamVerdict::PasswordRefused;
  return row->target == ParamTarget::TraceOnly ? ParamVerdict::TracedOnly : ParamVerdict::Applied;
}

}  // namespace

int decodeTmsParamFile(const unsigned char* data, int length, ParamVisitor visit, void* context,
                       ParamFileSummary* summary) {
  ParamFileSummary ignored;
  ParamFileSummary& s = summary ? *summary : ignored;
  s = ParamFileSummary{data ? length : 0, 0, 0, ParamStop::None, 0, 0};
  if (!data || length < kTableOffset) return TMS_PARSE_TOO_SHORT;
  if (length > TMS_PARAM_FILE_MAX_BYTES) length = TMS_PARAM_FILE_MAX_BYTES;
  s.bytesRead = length;
  s.declared = le16(data + kCountOffset);
  for (int i = 0; i < s.declared; ++i) {
    auto stop = [&](ParamStop why, int detail) {
      s.stop = why;
      s.stopIndex = i;
      s.stopDetail = detail;
    };
    int entry = kTableOffset + kEntrySize * i;
    if (!inside(entry, kEntrySize, length)) {
      stop(ParamStop::EntryPastEnd, 0);
      break;
    }
    int labelAt = le16(data + entry), labelLength = le16(data + entry + 2);
    int valueAt = le16(data + entry + 4), valueLength = le16(data + entry + 6);
    if (labelLength != kLabelLength) {
      stop(ParamStop::LabelLength, labelLength);
      break;
    }
    if (valueLength > kMaxValueLength) {
      stop(ParamStop::ValueLength, valueLength);
      break;
    }
    if (!inside(labelAt, labelLength, length) || !inside(valueAt, valueLength, length)) {
      stop(ParamStop::PointsPastEnd, 0);
      break;
    }
    const unsigned char* raw = data + valueAt;
    const unsigned char* control = nullptr;
    for (int k = 0; k < valueLength && !control; ++k)
      if (isControlByte(raw[k])) control = raw + k;
    if (control) {
      stop(ParamStop::ControlByte, *control);
      break;
    }
    ParamEntry e;
    e.index = i;
    std::memcpy(e.label, data + labelAt, kLabelLength);
    e.label[kLabelLength] = '\0';
    char value[kMaxValueLength + 1];
    std::memcpy(value, raw, static_cast<size_t>(valueLength));
    value[valueLength] = '\0';
    e.value = value;
    e.valueLength = valueLength;
    e.row = findParamRow(e.label);
    e.verdict = verdictOf(e.row, value, valueLength);
    ++s.read;
    if (visit) visit(e, context);
  }
  return 0;
}

void describeParamStop(const ParamFileSummary& s, char* out, size_t size) {
  if (!out || size == 0) return;
  const int i = s.stopIndex, d = s.stopDetail;
  switch (s.stop) {
    case ParamStop::None: out[0] = '\0'; break;
    case ParamStop::EntryPastEnd: std::snprintf(out, size, "entry %d lies past the bytes read", i); break;
    case ParamStop::LabelLength: std::snprintf(out, size, "entry %d has a label of length %d", i, d); break;
    case ParamStop::ValueLength: std::snprintf(out, size, "entry %d has a value of length %d", i, d); break;
    case ParamStop::PointsPastEnd: std::snprintf(out, size, "entry %d points past the bytes read", i); break;
    case ParamStop::ControlByte:
      std::snprintf(out, size, "entry %d has a value holding the control byte 0x%02X", i, d);
      break;
  }
}
