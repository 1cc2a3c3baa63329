// The input dialogs driven key by key through the input queue: results, the text they hand back,
// and what the row shows while typing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "ui/dialogs.h"
#include "ui/screen.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// Persian digits as the right-to-left row expects them (reversed).
const char* const kPersian2750000 = "\xDB\xB0\xDB\xB0\xDB\xB0,\xDB\xB0\xDB\xB5\xDB\xB7,\xDB\xB2";

// Each case is one scripted run of getPrice; the key string ends in E for Enter or C for Cancel.
struct PriceCase {
  const char* keys;
  int language;
  int result;
  const char* amount;
  const char* shown;   // row 4 after the last key
};

// Zero is refused with -2, yet the typed digits stay in the buffer: "000" comes back as "000"
// while the row shows a single "0". Large amounts get separators in both languages.
TEST_F(UiTest, GetPriceRefusesZeroAndShowsSeparators) {
  const PriceCase cases[] = {
      {"0E", LANGUAGE_ENGLISH, -2, "0", "0"},
      {"000E", LANGUAGE_ENGLISH, -2, "000", "0"},
      {"2750000E", LANGUAGE_ENGLISH, 0, "2750000", "2,750,000"},
      {"2750000E", LANGUAGE_PERSIAN, 0, "2750000", kPersian2750000},
      {"12C", LANGUAGE_ENGLISH, -1, "", "12"},
  };
  // The display is reset for every case, so rowText(4) reads only what this run drew.
  for (const PriceCase& c : cases) {
    setting.Language = c.language;
    termsdk::display::reset();
    in::setScript(keys(c.keys));
    char amount[13] = "";
    EXPECT_EQ(getPrice(4, 1, 12, 30000, amount), c.result) << c.keys;
    // After a cancel the buffer is not checked; only the row, which still shows "12", is.
    if (c.result != -1) {
      EXPECT_STREQ(amount, c.amount) << c.keys;
    }
    EXPECT_EQ(rowText(4), c.shown) << c.keys;
  }
}

// start is preloaded into the buffer before the dialog runs; min and max bound the digit count;
// keepZero decides whether leading zeros survive.
struct NumbersCase {
  const char* start;
  int min, max, keepZero;
  const char* keys;
  int result;
  const char* text;
  const char* shown;
};

// Traced: "007" with keepZero 0 hands back "7", and with keepZero 1 hands back "007". Cancelling
// after typing 5 onto "42" returns -1 and restores "42", though the row still shows "425".
TEST_F(UiTest, GetNumbersKeepsOrDropsLeadingZeros) {
  setting.Language = LANGUAGE_ENGLISH;
  const NumbersCase cases[] = {
      {"", 1, 12, 0, "007E", 0, "7", "7"},
      {"", 1, 12, 1, "007E", 0, "007", "007"},
      {"42", 1, 19, 0, "5E", 0, "425", "425"},
      {"42", 1, 19, 0, "5C", -1, "42", "425"},
      {"", 11, 11, 1, "0912345678E", -1, "", "0912345678"},   // Enter refused below 11 digits, then time-out
  };
  for (const NumbersCase& c : cases) {
    termsdk::display::reset();
    in::setScript(keys(c.keys));
    char text[20];
    std::strcpy(text, c.start);
    EXPECT_EQ(getNumbers(4, c.min, c.max, 45000, text, c.keepZero), c.result) << c.keys;
    EXPECT_STREQ(text, c.text) << c.keys;
    EXPECT_EQ(rowText(4), c.shown) << c.keys;
  }
}

// getPass reports success as 1 rather than 0, returns the digit count through length, and draws
// one star per digit.
TEST_F(UiTest, GetPassShowsStarsAndHandsBackTheDigits) {
  in::setScript(keys("48263E"));
  char pass[9] = "";
  int length = 0;
  EXPECT_EQ(getPass(4, 4, 8, 30000, pass, &length), 1);
  EXPECT_STREQ(pass, "48263");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(rowText(4), "*****");

  // Cancel gives -1; pass and length are not checked afterwards.
  in::setScript(keys("12C"));
  EXPECT_EQ(getPass(4, 4, 8, 30000, pass, &length), -1);
}

// A typed amount or PIN used to sit on the input box's bottom border: the box is drawn around
// the row the text is written on, so its borders stay whole and the lines just inside them blank.
TEST_F(UiTest, TypedTextStandsClearOfTheInputBoxBorders) {
  // The lambdas capture nothing, so they convert to the plain function pointer in run.
  const struct {
    const char* name;
    int (*run)();
  } dialogs[] = {
      {"amount", [] {
         char amount[13] = "";
         return getPrice(4, 1, 12, 30000, amount);
       }},
      {"PIN", [] {
         char pin[9] = "";
         int length = 0;
         return getPass(4, 4, 4, 30000, pin, &length);
       }},
  };
  for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
    setting.Language = language;
    for (const auto& d : dialogs) {
      SCOPED_TRACE(std::string(d.name) + (language == LANGUAGE_ENGLISH ? ", English" : ", Persian"));
      termsdk::display::reset();
      in::setScript(keys("2750E"));
      d.run();
      ASSERT_FALSE(rowText(4).empty());
      // The border is two pixel rows at the top and two at the bottom. The rows just inside each
      // border must stay white, which shows the text was written clear of them.
      const int top = inputBoxTop(4), bottom = top + INPUT_BOX_HEIGHT;
      const uint16_t white = sdkSysGetColorValue(7);
      // Only the inner horizontal span is scanned.
      for (int x = 12; x <= screenWidth - 18; ++x) {
        for (int y : {top, top + 1, bottom - 1, bottom})
          ASSERT_EQ(termsdk::display::pixel(x, y), COLOR_TITLE_BAR) << "border at " << x << "," << y;
        for (int y : {top + 2, bottom - 2})
          ASSERT_EQ(termsdk::display::pixel(x, y), white) << "ink on the line inside the border at " << x << "," << y;
      }
    }
  }
}

// Ten presses of "23" give twenty letters, "ad" each time. The buffer is prefilled with 'x', so a
// missing terminator would show in the compare.
TEST_F(UiTest, GetNameTakesItsWholeMaximumAndShowsOnItsOwnRow) {
  // 20 letters: more than a fixed 16-byte buffer would hold.
  std::string presses;
  for (int i = 0; i < 10; ++i) presses += "23";
  in::setScript(keys(presses + "E"));
  char name[21];
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(getName(4, 0, 20, 30000, name), 0);
  EXPECT_STREQ(name, "adadadadadadadadadad");
  EXPECT_EQ(rowText(4), "adadadadadadadadadad");
  // Row 6 stays empty: the name does not spill onto a second row.
  EXPECT_TRUE(rowTexts(6).empty());
}

TEST_F(UiTest, GetWiFiPassStartsFromTheGivenText) {
  char text[32] = "shop-pass-2024";
  in::setScript(keys("BE"));
  EXPECT_EQ(getWiFiPass(4, 6, 31, 30000, text, 9), 0);
  EXPECT_STREQ(text, "shop-pas");
}

struct EditCase {
  EditKind kind;
  const char* start;
  std::vector<int> keys;
  const char* text;
};

// applyEditKey is driven directly with no screen or queue. A refused digit leaves the text as it
// was, and a completed group gets its separator added. Worked cases: "255" stops at "25" but "254"
// becomes "254."; hour "25" is refused while "24" is kept; month 13 stops at "1403/1"; day 32
// stops at "1403/12/3". Backspace on "12:" removes the separator together with the digit before
// it.
TEST_F(UiTest, EditorsApplyTheirDigitRules) {
  const int B = SDK_KEY_BACKSPACE;
  const EditCase cases[] = {
      {EDIT_IP_ADDRESS, "", {'3'}, ""},
      {EDIT_IP_ADDRESS, "", {'2', '5', '4'}, "254."},
      {EDIT_IP_ADDRESS, "", {'2', '5', '5'}, "25"},
      {EDIT_IP_ADDRESS, "", {'2', '6'}, "2"},
      {EDIT_IP_ADDRESS, "", {'1', '9', '2', '1'}, "192.1"},
      {EDIT_IP_ADDRESS, "192.1", {B}, "192"},
      {EDIT_IP_ADDRESS, "192.1", {B, '2'}, "192.2"},
      {EDIT_IP_ADDRESS, "192.168.001.01", {'0', '5'}, "192.168.001.010"},
      {EDIT_IP_ADDRESS, "", {'1', '9', '2', '3'}, "192."},   // 3 can't begin a group
      {EDIT_TIME, "", {'2', '4'}, "24:"},
      {EDIT_TIME, "", {'2', '5'}, "2"},
      {EDIT_TIME, "", {'3'}, ""},
      {EDIT_TIME, "12:", {'6'}, "12:"},
      {EDIT_TIME, "12:5", {'9', '5', '9', '1'}, "12:59:59"},
      {EDIT_TIME, "12:", {B}, "1"},
      {EDIT_TIME, "12:3", {B}, "12:"},
      {EDIT_DATE, "", {'2'}, ""},
      {EDIT_DATE, "", {'1', '4', '0', '3', '1', '3'}, "1403/1"},
      {EDIT_DATE, "1403/12/", {'3', '2'}, "1403/12/3"},
      {EDIT_DATE, "1403/12/", {'3', '1'}, "1403/12/31"},
      {EDIT_DATE, "1403/05/", {B}, "1403/0"},
      {EDIT_DATE, "2025/12/12", {'1'}, "2025/12/12"},
  };
  for (const EditCase& c : cases) {
    char text[EDIT_TEXT_SIZE];
    std::strcpy(text, c.start);
    for (int key : c.keys) applyEditKey(c.kind, text, key);
    EXPECT_STREQ(text, c.text) << c.kind << " from [" << c.start << "]";
  }
}

// The out buffer starts as "untouched", so any write by the editor is visible in the check.
struct EditorRun {
  int (*edit)(int, const char*, char*);
  const char* start;
  const char* keys;
  int result;
  const char* out;
};

// Enter returns 0 with the edited text, Cancel returns -1, and an empty script ends in -2 for the
// IP and time editors but -1 for the date editor. out is written only on Enter.
TEST_F(UiTest, EditorsEndOnEnterCancelOrTheirTimeOut) {
  const EditorRun runs[] = {
      {editIpAddress, "192.168.001.010", "BB1E", 0, "192.168.001.01"},
      {editIpAddress, "192.168.001.010", "C", -1, "untouched"},
      {editIpAddress, "192.168.001.010", "", -2, "untouched"},
      {editTime, "09:30:00", "", -2, "untouched"},
      {editDate, "1403/05/20", "", -1, "untouched"},
      {editDate, "1403/05/20", "BB1E", 0, "1403/05/1"},
  };
  for (const EditorRun& r : runs) {
    in::clearAll();
    in::setScript(keys(r.keys));
    // EDIT_TEXT_SIZE is the buffer size the editors are given in this test.
    char out[EDIT_TEXT_SIZE] = "untouched";
    EXPECT_EQ(r.edit(4, r.start, out), r.result) << r.start << " " << r.keys;
    EXPECT_STREQ(out, r.out) << r.start << " " << r.keys;
  }
}

TEST_F(UiTest, EditorsGiveTheWholeEditFortyFiveSeconds) {
  // A key every 10 s of terminal time: the edit still ends 45 s after it began.
  LiveKeys live({'1', '2', '3', '4', '5', '6', '7'}, 100);
  char out[EDIT_TEXT_SIZE] = "untouched";
  // The edit times out with -2 even though keys keep arriving, and out is left as it was.
  EXPECT_EQ(editTime(4, "", out), -2);
  EXPECT_STREQ(out, "untouched");
}

// The editor is given ASCII text, but the row shows it with Persian digits.
TEST_F(UiTest, EditorShowsPersianDigits) {
  in::setScript(keys("C"));
  char out[EDIT_TEXT_SIZE];
  editTime(4, "09:30:00", out);
  EXPECT_EQ(rowText(4), "\xDB\xB0\xDB\xB0:\xDB\xB0\xDB\xB3:\xDB\xB9\xDB\xB0");
}

TEST_F(UiTest, DateTimeDialogProposesByKind) {
  setting.Language = LANGUAGE_ENGLISH;
  char out[DATE_TIME_TEXT_SIZE] = "untouched";
  in::setScript(keys("EE"));
  // The first argument picks the proposed time: 1 proposes 23:59:59 and 0 proposes 00:00:00. Two
  // Enters accept the proposed date and then the proposed time.
  ASSERT_EQ(getDateTimeFromUser(1, 56, 13, 80, out), 0);
  int today[3] = {0};
  getRtcDate(today);
  char date[16];
  // The expected date is rebuilt from the RTC as "20" plus the two-digit year.
  std::snprintf(date, sizeof date, "20%02d/%02d/%02d", today[0] % 100, today[1], today[2]);
  EXPECT_EQ(std::string(out), std::string(date) + "-23:59:59");
  EXPECT_EQ(termsdk::display::model().title, message(56));
  EXPECT_EQ(rowText(2), message(80));

  in::setScript(keys("EE"));
  ASSERT_EQ(getDateTimeFromUser(0, 56, 13, 80, out), 0);
  EXPECT_EQ(std::string(out), std::string(date) + "-00:00:00");

  std::strcpy(out, "untouched");
  in::setScript(keys("C"));
  // Cancel returns -1 and does not write out.
  EXPECT_EQ(getDateTimeFromUser(1, 56, 13, 80, out), -1);
  EXPECT_STREQ(out, "untouched");
}

}  // namespace
