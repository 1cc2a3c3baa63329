// Digit localisation, amount separators and response-code explanations, in both languages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "terminal_root.h"

namespace {

// Cases change the global language, so each test starts and ends on Persian to keep other tests
// unaffected.
class TextHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    setting.Language = LANGUAGE_PERSIAN;
  }
  void TearDown() override { setting.Language = LANGUAGE_PERSIAN; }
};

TEST_F(TextHelpers, LocalizeDigits) {
  struct {
    const char* text;
    const char* persian;  // reversed by character, Persian digits
  } cases[] = {
      {"", ""},
      {"2,750,000", "۰۰۰,۰۵۷,۲"},
      {"1404/09/16-10:20:30", "۰۳:۰۲:۰۱-۶۱/۹۰/۴۰۴۱"},
      {"603799***1234", "۴۳۲۱***۹۹۷۳۰۶"},
      {"کد 12", "۲۱ دک"},           // Persian letters stay whole when reversed
      {"a\xE2\x82\xAC" "5", "۵\xE2\x82\xAC" "a"},  // three-byte character kept in one piece
  };
  // The longest Persian result, for the date case, is 14 two-byte digits plus 5 one-byte
  // separators, 33 bytes, well within this buffer.
  char out[128];
  for (const auto& c : cases) {
    setting.Language = LANGUAGE_PERSIAN;
    localizeDigits(c.text, out);
    EXPECT_STREQ(out, c.persian) << c.text;
    setting.Language = LANGUAGE_ENGLISH;
    localizeDigits(c.text, out);
    EXPECT_STREQ(out, c.text);
  }
  // In place, as callers do with their own buffer.
  setting.Language = LANGUAGE_PERSIAN;
  char buffer[64] = "12-3";
  // Input and output are the same buffer and the result grows, since each Persian digit is two
  // bytes: "12-3" has 4 bytes, "۳-۲۱" has 7.
  localizeDigits(buffer, buffer);
  EXPECT_STREQ(buffer, "۳-۲۱");
}

// Negative values, INT64_MIN among them, are expected as "0"; the widest case, INT64_MAX, is 19
// digits and 6 commas, 25 characters.
TEST_F(TextHelpers, AmountSeparators) {
  struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1001, "1,001"}, {2750000, "2,750,000"},
      {100000, "100,000"}, {-5, "0"}, {INT64_MAX, "9,223,372,036,854,775,807"}, {INT64_MIN, "0"},
  };
  for (const auto& c : cases) {
    char out[AMOUNT_TEXT_SIZE];
    formatAmountWithSeparators(c.value, out);
    EXPECT_STREQ(out, c.text) << c.value;
  }
}

TEST_F(TextHelpers, ResponseCodeDescription) {
  // Replaces both message files in the terminal root with small ones holding only the sections the
  // cases use, then reloads them.
  std::ofstream(paytest::rootPath("mtd0/res/rcmsg.ini"), std::ios::trunc)
      << "[51]\nFarsi=موجودی کافی نیست\nEnglish=Insufficient funds\n";
  std::ofstream(paytest::rootPath("mtd0/res/uimsg.ini"), std::ios::trunc)
      << "[17]\nFarsi=خطای ارتباط\nEnglish=Connection error\n"
      << "[81]\nFarsi=پایانه تعریف نشده\nEnglish=Terminal not set up\n";
  ASSERT_EQ(readRcMsgFile(), 0);
  ASSERT_EQ(readUiMsgFile(), 0);
  // The cases expect text, a dash and the code: code 7 has no text, -1000 and -2300 take UI
  // messages 81 and 17 with code 0, and 1234 keeps the caller's text with the code in separators.
  struct {
    int code;
    const char* persian;
    const char* english;
  } cases[] = {
      {51, "موجودی کافی نیست-۱۵", "Insufficient funds-51"},
      {7, "-۷", "-7"},  // a code without text
      {-1000, "پایانه تعریف نشده-۰", "Terminal not set up-0"},
      {-2300, "خطای ارتباط-۰", "Connection error-0"},
      {1234, "caller-۴۳۲,۱", "caller-1,234"},  // the caller's text is kept
  };
  for (const auto& c : cases) {
    for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
      setting.Language = language;
      // Filled afresh on each pass so every call gets the same caller's text.
      char out[MESSAGE_DESCRIPTION_SIZE] = "caller";
      EXPECT_EQ(getResponseCodeDescription(c.code, out), 0);
      EXPECT_STREQ(out, language == LANGUAGE_PERSIAN ? c.persian : c.english) << c.code;
    }
  }
  // A caller's text as long as the buffer is not written past.
  char full[MESSAGE_DESCRIPTION_SIZE + 8];
  // The caller's text fills the whole buffer; afterwards the byte just past it must still be 'z'
  // and the length unchanged, so nothing is appended when there is no room.
  std::memset(full, 'z', sizeof full);
  full[MESSAGE_DESCRIPTION_SIZE - 1] = '\0';
  getResponseCodeDescription(500, full);
  EXPECT_EQ(full[MESSAGE_DESCRIPTION_SIZE], 'z');
  EXPECT_EQ(std::strlen(full), static_cast<size_t>(MESSAGE_DESCRIPTION_SIZE - 1));
}

}  // namespace
