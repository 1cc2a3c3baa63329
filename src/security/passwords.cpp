// The password dialog and the manager password. Typed and expected passwords are masked in every
// trace line, and the typed text is wiped once compared.
#include "security/passwords.h"

#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "calendar/calendar.h"
#include "core/ui_message_ids.h"
#include "core/version.h"
#include "security/wipe.h"
#include "trace/trace.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace {

constexpr int kNoticeWaitMs = 1500;
constexpr int kPasswordRow = 4;

// Listed out, these are the six characters that isspace reports in the C locale.
bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The last count characters of text (all of it when shorter).
const char* tail(const char* text, size_t count) {
  size_t length = std::strlen(text);
  // For example, "SN123456" with count 4 gives "3456", and "12" with count 4 gives "12".
  return length > count ? text + length - count : text;
}

}  // namespace

// Trailing blanks are cut first by writing terminators. Leading blanks are then removed by
// shifting the rest left, terminator included (length - start + 1 bytes). So " 12\r" becomes "12",
// and an all-blank text becomes empty.
void trimPassword(char* text) {
  if (!text) return;
  size_t length = std::strlen(text);
  while (length > 0 && isTrimmed(text[length - 1])) text[--length] = '\0';
  size_t start = 0;
  while (start < length && isTrimmed(text[start])) ++start;
  if (start > 0) std::memmove(text, text + start, length - start + 1);
}

int checkPassword(int titleMessage, const char* expected, int expectedLength) {
  sdkDispClearScreen();
  showTitle(titleMessage, 0);
  showMessageRow(UI_MSG_ENTER_PASSWORD, 2, SDK_DISP_CENTER, 0);

  char typed[PASSWORD_MAX_LENGTH + 1] = {0};
  int typedLength = 0;
  int result = getPass(kPasswordRow, PASSWORD_MIN_LENGTH, PASSWORD_MAX_LENGTH, DIALOG_TIMEOUT_MS, typed,
                       &typedLength);
  // The dialog's own result is returned unchanged for a cancel or a time-out, so it never reads as
  // 0.
  if (result != 1) {
    showMessageRow(UI_MSG_CANCELLED, 2, SDK_DISP_CENTER, kNoticeWaitMs);
  } else {
    char want[64] = {0};
    // A null expected compares as the empty string. An expected text longer than 63 characters is
    // cut to 63 before the comparison.
    std::snprintf(want, sizeof want, "%s", expected ? expected : "");
    trimPassword(typed);
    trimPassword(want);
    result = std::strcmp(typed, want) == 0 ? 0 : PASSWORD_WRONG;
    security::wipe(want, sizeof want);
    if (result != 0) showMessageRow(UI_MSG_WRONG_PASSWORD, 2, SDK_DISP_CENTER, kNoticeWaitMs);
  }
  // Only the lengths and the result reach the trace; both passwords are printed as ****.
  TRACE("<<<<<<<<<<< checkPassword::pass[%s]passLen[%d]sPass[%s]spLen[%d]result[%d] >>>>>>>>>>>> \r\n", "****",
        typedLength, "****", expectedLength, result);
  security::wipe(typed, sizeof typed);
  return result;
}

// % 100 keeps each field to two digits. For serial "SN123456", month 7, day 15 and hour 9:
// serialAndDay true gives "3456" + "15" = "345615", and false gives "56" + "07" + "09" = "560709".
// A shorter serial is used whole.
void managerPasswordAt(const char* serialNumber, const int* dateTime, bool serialAndDay, char* out) {
  const char* serial = serialNumber ? serialNumber : "";
  if (serialAndDay) {
    std::snprintf(out, MANAGER_PASSWORD_SIZE, "%s%02d", tail(serial, 4), dateTime[2] % 100);
  } else {
    std::snprintf(out, MANAGER_PASSWORD_SIZE, "%s%02d%02d", tail(serial, 2), dateTime[1] % 100,
                  dateTime[3] % 100);
  }
}

int getManagerPassTELM(const char* serialNumber, char* out) {
  if (!out) return -1;
  int now[6] = {0};
  // The clock's return code and the formatted time text go only to the trace. The password is
  // built from the now array. The function returns 0 whenever out is non-null.
  int dt = getRtcDateTime(now);
  char dateTime[CALENDAR_TEXT_SIZE];
  std::snprintf(dateTime, sizeof dateTime, "%02d%02d%02d%02d%02d%02d", now[0], now[1], now[2], now[3], now[4],
                now[5]);
  // appManagerPassFromSerialAndDay picks which of the two formulas applies.
  managerPasswordAt(serialNumber, now, appManagerPassFromSerialAndDay, out);
  TRACE("\r\n\r\n//////dt=[%d] =---= dateTime=[%s]/////l=[%d]///////////[%s]ManagerPass[%s]/////////////////////////////\r\n\r\n",
        dt, dateTime, serialNumber ? static_cast<int>(std::strlen(serialNumber)) : 0,
        serialNumber ? serialNumber : "", "****");
  return 0;
}
