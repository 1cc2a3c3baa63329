// The SDK line editor: its rules key by key, and sdkKbGetScanfEx driven through the input queue.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "input/events.h"
#include "input/line_editor.h"
#include "terminal_root.h"

namespace in = termsdk::input;
using Outcome = in::LineEditor::Outcome;

namespace {

// Short names for Enter, Cancel and Backspace keep each row of the case table on one line.
constexpr int E = SDK_KEY_ENTER, C = SDK_KEY_ESC, B = SDK_KEY_BACKSPACE;

struct Case {
  const char* name;
  unsigned mode;
  int min, max;
  const char* start;
  // keys is the sequence of key codes fed to the editor, one per step.
  std::vector<int> keys;  // pressed 2 s apart unless a gap says otherwise
  // The milliseconds added to the clock after each key. Short gaps let repeated presses of one key
  // cycle through its letters.
  int tapGapMs;
  Outcome outcome;
  const char* text;
  // shown is what the display gets, which differs from text when the mode masks input.
  const char* shown;
};

// Multi-tap timing decides the letters. At 300 ms, '6','6' gives "n", while at 1500 ms each press
// adds a letter, giving "mm". Five quick '2' presses step a, b, c, then the digit, then wrap to
// "A".
TEST(LineEditor, AppliesTheRulesOfEachMode) {
  const Case cases[] = {
      {"digits", 0x01, 1, 12, "", {'1', '2', '3', E}, 2000, Outcome::Confirmed, "123", "123"},
      {"letters refused in numeric mode", 0x01, 0, 5, "", {'4', SDK_KEY_UP, 'x', '5'}, 2000, Outcome::Editing, "45", "45"},
      {"max length", 0x01, 1, 3, "", {'1', '2', '3', '4', '5'}, 2000, Outcome::Editing, "123", "123"},
      {"enter below minimum ignored", 0x01, 4, 8, "", {'1', '2', E}, 2000, Outcome::Editing, "12", "12"},
      {"backspace and clear", 0x01, 0, 8, "987", {B, SDK_KEY_CLEAR, '5'}, 2000, Outcome::Editing, "95", "95"},
      {"backspace on empty", 0x01, 0, 8, "", {B, B, '1'}, 2000, Outcome::Editing, "1", "1"},
      {"cancel", 0x01, 0, 8, "12", {'3', C}, 2000, Outcome::Cancelled, "123", "123"},
      {"start text cut to max", 0x01, 0, 4, "123456", {}, 2000, Outcome::Editing, "1234", "1234"},
      {"empty entry with minimum 0", 0x4000, 0, 20, "", {E}, 2000, Outcome::Confirmed, "", ""},
      {"password masked", 0x81, 4, 8, "", {'1', '2', '3', '4', E}, 2000, Outcome::Confirmed, "1234", "****"},
      {"multi-tap letters", 0x4000, 0, 20, "", {'6', '6', '2', '2', '2', '4', '4', '4'}, 300, Outcome::Editing, "nci", "nci"},
      {"slow taps add letters", 0x4000, 0, 20, "", {'6', '6'}, 1500, Outcome::Editing, "mm", "mm"},
      {"taps wrap to digit and capitals", 0x4000, 0, 20, "", {'2', '2', '2', '2', '2'}, 300, Outcome::Editing, "A", "A"},
      {"zero gives a blank", 0x4000, 0, 20, "ab", {'0'}, 300, Outcome::Editing, "ab ", "ab "},
      {"backspace ends a tap sequence", 0x4000, 0, 20, "", {'2', B, '2'}, 300, Outcome::Editing, "a", "a"},
      {"full name: taps do not change the last letter", 0x4000, 0, 2, "", {'2', '3', '3'}, 300, Outcome::Editing, "ae", "ae"},
      {"pass phrase letters masked", 0x89, 1, 31, "", {'7', '7', '7', '7', '7'}, 300, Outcome::Editing, "7", "*"},
  };
  for (const Case& c : cases) {
    // The case's mode is passed as both mode arguments of the editor.
    in::LineEditor editor(c.min, c.max, c.mode, c.mode, c.start);
    Outcome outcome = Outcome::Editing;
    // The clock starts at 10000 and moves by the case's gap after each key, so the editor's tap
    // timing sees exactly those gaps.
    int64_t now = 10000;
    for (int key : c.keys) {
      outcome = editor.key(key, now);
      now += c.tapGapMs;
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(editor.text(), c.text) << c.name;
    EXPECT_EQ(editor.shown(), c.shown) << c.name;
  }
}

TEST(LineEditor, TakesOverOnlyAShorterTextTheModeAdmits) {
  in::LineEditor numeric(1, 12, 0x01, 0x01, "007");
  // "7" is shorter than "007" and numeric, so it is adopted.
  numeric.adopt("7");
  EXPECT_EQ(numeric.text(), "7");
  // The two non-ASCII bytes are not admitted by the numeric mode, so the text stays "7".
  numeric.adopt("\xdb\xb7");  // a display that localised the digits in place changes nothing
  EXPECT_EQ(numeric.text(), "7");
  in::LineEditor pass(4, 8, 0x81, 0x81, "1234");
  // The masked form "**" is not taken into a password editor, which keeps "1234".
  pass.adopt("**");
  EXPECT_EQ(pass.text(), "1234");
}

// What the display callback saw, one text per call.
std::vector<std::string> seen;

// Records the text with its row, then strips leading zeros in place. memmove copies the terminator
// too, so the result stays a C string.
int stripZeros(char* text, int row, void*) {
  seen.push_back(std::string(text) + "@" + std::to_string(row));
  char* p = text;
  while (*p == '0') ++p;
  std::memmove(text, p, std::strlen(p) + 1);
  return 1;
}

int record(char* text, int, void*) {
  seen.push_back(text);
  return 1;
}

class Scanf : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    in::clearAll();
    seen.clear();
  }
  // 'E', 'C' and 'B' stand for Enter, Cancel and Backspace; any other character is pushed as its
  // own key code.
  static std::vector<in::Event> keys(const std::string& k) {
    std::vector<in::Event> out;
    for (char c : k) {
      int code = c == 'E' ? SDK_KEY_ENTER : c == 'C' ? SDK_KEY_ESC : c == 'B' ? SDK_KEY_BACKSPACE : c;
      out.push_back(in::Event::key(code));
    }
    return out;
  }
};

TEST_F(Scanf, ConfirmsIntoTheLengthPrefixedBufferAndCallsTheDisplayAfterEveryKey) {
  // Byte 0 is the length of the text that follows, so editing starts from "42".
  unsigned char buf[128] = {2, '4', '2'};
  in::setScript(keys("5B7E"));
  ASSERT_EQ(sdkKbGetScanfEx(30000, buf, 1, 19, 0x01, 4, record, nullptr, 0x01), SDK_OK);
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), 3), "427");
  EXPECT_EQ(buf[4], 0);
  // The display sees "42" before any key, then one text after each of 5, Backspace and 7. Enter
  // adds no call.
  EXPECT_EQ(seen, (std::vector<std::string>{"42", "425", "42", "427"}));
}

TEST_F(Scanf, TheDisplayMayDropLeadingZerosFromTheText) {
  unsigned char buf[16] = {0};
  in::setScript(keys("007E"));
  // The display turns "007" into "7", and the editor adopts it, so the buffer holds length 1 and
  // '7'.
  ASSERT_EQ(sdkKbGetScanfEx(30000, buf, 1, 12, 0x01, 4, stripZeros, nullptr, 0x01), SDK_OK);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[1], '7');
  EXPECT_EQ(seen.back(), "7@4");
}

TEST_F(Scanf, PasswordIsShownMaskedAndCancelOrTimeOutLeaveTheBuffer) {
  unsigned char buf[16] = {0};
  in::setScript(keys("12C"));
  // Cancel gives SDK_ESC, and the length byte stays 0. The display only ever saw the masked texts.
  EXPECT_EQ(sdkKbGetScanfEx(30000, buf, 4, 8, 0x81, 4, record, nullptr, 0x81), SDK_ESC);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "*", "**"}));
  EXPECT_EQ(buf[0], 0);
  // No key at all: the time-out (30 s of terminal time pass quickly at the tests' time scale).
  in::setScript({});
  // An empty script means no key at all, so the call ends with SDK_TIME_OUT and the buffer is
  // still untouched.
  EXPECT_EQ(sdkKbGetScanfEx(30000, buf, 4, 8, 0x81, 4, record, nullptr, 0x81), SDK_TIME_OUT);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(Scanf, WithoutADisplayTheEditorWritesItsRow) {
  termsdk::display::reset();
  unsigned char buf[16] = {0};
  in::setScript(keys("81"));
  // With no display callback, the editor draws its own row. The two keys show up in the display
  // model at row 3 even though the call times out.
  EXPECT_EQ(sdkKbGetScanfEx(1000, buf, 1, 8, 0x01, 3, nullptr, nullptr, 0), SDK_TIME_OUT);
  auto m = termsdk::display::model();
  ASSERT_EQ(m.items.size(), 1u);
  EXPECT_EQ(m.items[0].text, "81");
  EXPECT_EQ(m.items[0].row, 3);
}

TEST_F(Scanf, RefusesBadArguments) {
  unsigned char buf[16] = {0};
  EXPECT_EQ(sdkKbGetScanfEx(1000, nullptr, 1, 8, 1, 4, record, nullptr, 1), SDK_PARA_ERR);
  EXPECT_EQ(sdkKbGetScanfEx(1000, buf, 9, 8, 1, 4, record, nullptr, 1), SDK_PARA_ERR);
  EXPECT_EQ(sdkKbGetScanfEx(1000, buf, 0, 0, 1, 4, record, nullptr, 1), SDK_PARA_ERR);
  EXPECT_EQ(sdkKbGetScanfEx(1000, buf, 0, 300, 1, 4, record, nullptr, 1), SDK_PARA_ERR);
  // None of the refused calls reaches the display callback.
  EXPECT_TRUE(seen.empty());
}

}  // namespace
