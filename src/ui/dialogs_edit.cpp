// The key-loop editors for IP addresses, times and dates, and the date-and-time dialog built on
// them. Separators are put in by the editor; a digit that breaks the rules is ignored.
#include <sdk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "calendar/calendar.h"
#include "core/messages.h"
#include "core/settings.h"
#include "ui/dialogs.h"
#include "ui/screen.h"
#include "trace/trace.h"


namespace {

constexpr int kWorkSize = 50;
constexpr int kKeyWaitMs = 3000;

// There is one row of rules per editor, indexed by EditKind, so kRules and kEditorNames must keep
// the order IP address, time, date. timeoutResult is what an edit running past EDIT_TIMEOUT_MS
// returns.
struct EditRules {
  int maxLength;          // characters of a complete text
  char separator;
  bool (*separatorDue)(int count);
  bool (*admits)(const char* text, int count, char digit);   // text holds count characters
  bool dropsDigitWithSeparator;                              // Backspace over a separator
  int timeoutResult;
};

int twoDigits(char a, char b) { return (a - '0') * 10 + (b - '0'); }

bool ipSeparatorDue(int count) { return count % 4 == 3 && count < 15; }
// Worked example: text "19" and key '2' give inGroup 2, and 1 * 100 + 92 = 192 <= 254 is admitted;
// applyEditKey then adds the dot, giving "192.". A group cannot start above 2, and "2" then '6' is
// refused since 26 > 25.
bool ipAdmits(const char* text, int count, char digit) {
  int inGroup = count % 4;   // 0, 1 or 2: the digit's place in its group
  const char* group = text + count - inGroup;
  if (inGroup == 0) return digit <= '2';
  if (inGroup == 1) return twoDigits(group[0], digit) <= 25;
  return (group[0] - '0') * 100 + twoDigits(group[1], digit) <= 254;
}

bool timeSeparatorDue(int count) { return count == 2 || count == 5; }
// The offsets in "hh:mm:ss" are 0-1 for the hour (first digit at most 2, value at most 24), 3-4
// for the minutes and 6-7 for the seconds (tens at most 5, value at most 59). The separator
// offsets 2 and 5 are never asked.
bool timeAdmits(const char* text, int count, char digit) {
  switch (count) {
    case 0: return digit <= '2';
    case 1: return twoDigits(text[0], digit) <= 24;
    case 3: case 6: return digit <= '5';
    case 4: case 7: return twoDigits(text[count - 1], digit) <= 59;
    default: return false;
  }
}

bool dateSeparatorDue(int count) { return count == 4 || count == 7; }
// In "yyyy/mm/dd" the year's first digit is at most 1 and its other digits are free. The month's
// tens are at most 1 and its value at most 12; the day's tens are at most 3 and its value at most
// 31.
bool dateAdmits(const char* text, int count, char digit) {
  switch (count) {
    case 0: return digit <= '1';
    case 1: case 2: case 3: return true;
    case 5: return digit <= '1';
    case 6: return twoDigits(text[5], digit) <= 12;
    case 8: return digit <= '3';
    case 9: return twoDigits(text[8], digit) <= 31;
    default: return false;
  }
}

const EditRules kRules[] = {
    {15, '.', ipSeparatorDue, ipAdmits, false, -2},
    {8, ':', timeSeparatorDue, timeAdmits, true, -2},
    {10, '/', dateSeparatorDue, dateAdmits, true, -1},
};

const char* const kEditorNames[] = {"editIpAddress", "editTime", "editDate"};

// current is cut to the editor's full length. out receives the work text only on Enter, at most
// EDIT_TEXT_SIZE - 1 characters.
int runEditor(EditKind kind, int row, const char* current, char* out) {
  if (!out) return -1;
  const EditRules& rules = kRules[kind];
  char work[kWorkSize] = {0};
  if (current) std::snprintf(work, sizeof work, "%.*s", rules.maxLength, current);
  // The IP editor gets the key-hint bar only through showInputData.
  if (kind != EDIT_IP_ADDRESS) drawKeyHintBar();
  showInputData(work, row);

  // The first wait comes before the timer: the 45 s run from the end of it.
  int key = sdkKbWaitKey(SDK_KEY_ALL_MASK, kKeyWaitMs);
  unsigned int timer = sdkTimerGetId();
  int result = 0;
  for (;;) {
    if (key == SDK_KEY_ENTER) break;
    if (key == SDK_KEY_ESC) {
      result = -1;
      break;
    }
    applyEditKey(kind, work, key);
    showInputData(work, row);
    key = sdkKbWaitKey(SDK_KEY_ALL_MASK, kKeyWaitMs);
    // The time-out is tested only after a wait that ended on neither Enter nor Esc, so Enter or
    // Esc is honoured however late it comes.
    if (key != SDK_KEY_ENTER && key != SDK_KEY_ESC && sdkTimerIsEnd(timer, EDIT_TIMEOUT_MS)) {
      result = rules.timeoutResult;
      break;
    }
  }
  if (result == 0) std::snprintf(out, EDIT_TEXT_SIZE, "%s", work);
  TRACE("%s row[%d] result[%d] text[%s]", kEditorNames[kind], row, result, work);
  return result;
}

}  // namespace

void applyEditKey(EditKind kind, char* text, int key) {
  const EditRules& rules = kRules[kind];
  int count = static_cast<int>(std::strlen(text));
  if (key == SDK_KEY_BACKSPACE) {
    if (count == 0) return;
    // In time and date, Backspace on a trailing separator removes it together with the digit
    // before it: "12:" becomes "1". In an IP address, removing a digit that leaves a trailing dot
    // removes the dot too: "192.1" becomes "192".
    if (rules.dropsDigitWithSeparator && text[count - 1] == rules.separator) {
      count = count >= 2 ? count - 2 : 0;
    } else {
      --count;
      if (!rules.dropsDigitWithSeparator && count > 0 && text[count - 1] == rules.separator) --count;
    }
    text[count] = '\0';
    return;
  }
  if (key < '0' || key > '9' || count >= rules.maxLength) return;
  // After a Backspace the separator may still be due before the digit.
  int at = rules.separatorDue(count) ? count + 1 : count;
  // A separator that would be the last character is refused, so no text ends in a separator placed
  // here.
  if (at >= rules.maxLength) return;
  char candidate[kWorkSize];
  std::memcpy(candidate, text, static_cast<size_t>(count));
  if (at > count) candidate[count] = rules.separator;
  // The rules judge candidate with the separator already in place. text stays untouched unless the
  // digit is admitted.
  if (!rules.admits(candidate, at, static_cast<char>(key))) return;
  candidate[at] = static_cast<char>(key);
  int length = at + 1;
  // Separators are only due below maxLength, so a text that starts within maxLength stays within
  // it.
  if (rules.separatorDue(length)) candidate[length++] = rules.separator;
  std::memcpy(text, candidate, static_cast<size_t>(length));
  text[length] = '\0';
}

int showInputData(const char* text, int row) {
  if (!text) return -1;
  // localizeDigits may write more bytes than it reads, so the buffer has twice the room.
  std::string shown(2 * std::strlen(text) + 1, '\0');
  localizeDigits(text, &shown[0]);
  sdkDispClearRow(row);
  drawInputBox(row, screenWidth - 16);
  sdkDispFillRowRam(row, shown.c_str(), SDK_DISP_CENTER);
  drawKeyHintBar();
  return 1;
}

int editIpAddress(int row, const char* current, char* out) { return runEditor(EDIT_IP_ADDRESS, row, current, out); }
int editTime(int row, const char* current, char* out) { return runEditor(EDIT_TIME, row, current, out); }
int editDate(int row, const char* current, char* out) { return runEditor(EDIT_DATE, row, current, out); }

int getDateTimeFromUser(int kind, int titleMessage, int dateMessage, int timeMessage, char* out) {
  if (!out) return -1;
  showTitle(titleMessage, 0);
  showMessageRow(dateMessage, 2, SDK_DISP_CENTER, 0);

  // Entries 0 to 2 are used as year, month and day, and entries 3 to 5 as hour, minute and second.
  int now[6] = {0};
  getRtcDateTime(now);
  char proposed[EDIT_TEXT_SIZE];
  if (setting.Language == LANGUAGE_ENGLISH) {
    // year % 100 printed after "20" gives the same text for a two-digit or four-digit year: 2024
    // and 24 both give "2024/".
    std::snprintf(proposed, sizeof proposed, "20%02d/%02d/%02d", now[0] % 100, now[1], now[2]);
  } else {
    int gregorian[3] = {now[0], now[1], now[2]};
    int shamsi[3] = {0};
    gregorianToShamsi(gregorian, shamsi);
    std::snprintf(proposed, sizeof proposed, "%04d/%02d/%02d", shamsi[0], shamsi[1], shamsi[2]);
  }
  char date[EDIT_TEXT_SIZE];
  int r = editDate(4, proposed, date);
  if (r != 0) return r;
  // Until a time is confirmed, out holds the date alone, so a cancelled time leaves just the date
  // there. A cancelled date returns before out is touched.
  std::snprintf(out, DATE_TIME_TEXT_SIZE, "%.10s", date);

  showTitle(titleMessage, 0);
  showMessageRow(timeMessage, 2, SDK_DISP_CENTER, 0);
  if (kind == 0) std::snprintf(proposed, sizeof proposed, "00:00:00");
  else if (kind == 1) std::snprintf(proposed, sizeof proposed, "23:59:59");
  else std::snprintf(proposed, sizeof proposed, "%02d:%02d:%02d", now[3], now[4], now[5]);
  char time[EDIT_TEXT_SIZE];
  r = editTime(4, proposed, time);
  // For example "1403/05/20-23:59:59": 10 + 1 + 8 = 19 characters plus the terminator fill
  // DATE_TIME_TEXT_SIZE.
  if (r == 0) std::snprintf(out, DATE_TIME_TEXT_SIZE, "%.10s-%.8s", date, time);
  return r;
}
