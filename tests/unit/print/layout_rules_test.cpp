// The padding and separator rules measured with the printer's real fonts, and the headers and
// date lines they are used for.
#include <cstring>
#include <string>

#include "display/png.h"
#include "print_fixture.h"

namespace {

using namespace printtest;

int width(const std::string& s, unsigned int font) { return sdkMultiGetPntStrDotLen(s.c_str(), font); }

TEST_F(PrintTest, JustifiedLineGetsTheBlanksThatFillThePaper) {
  const struct {
    const char* label;
    const char* value;
    unsigned int font;
  } cases[] = {
      {"مبلغ", "۰۰۰,۰۰۵,۱ریال", printFontWord(5, 1)},
      {"کارت بانک ملی ایران", "۸۷۶۵***۹۹۷۳۰۶", printFontWord(1, 0)},
      {"Card Bank Melli Iran", "603799***5678", printFontWord(2, 0)},
      {"Amount", "1,500,000 Rial", printFontWord(2, 1)},
      {"A", "1", printFontWord(4, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int blank = width("  ", c.font) / 2;
    ASSERT_GT(blank, 0);
    const int blanks = (PAPER_WIDTH_DOTS - width(c.label, c.font) - width(c.value, c.font)) / blank;
    char line[PRINT_LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", c.label);
    EXPECT_EQ(PrintJustifyLineFarsi(line, sizeof line, c.value, c.font), 1);
    EXPECT_EQ(std::string(line), std::string(c.label) + std::string(blanks, ' ') + c.value);
    // The printer measures a line as the sum of its pieces, so the padded line fills the paper
    // to within one blank and is never cut.
    EXPECT_LE(width(line, c.font), PAPER_WIDTH_DOTS);
    EXPECT_GT(width(line, c.font), PAPER_WIDTH_DOTS - blank);
  }
}

TEST_F(PrintTest, JustifyEdgeCases) {
  const unsigned int body = printFontWord(2, 0);
  // Wider than the paper: one blank between them (the printer feeds the line on), so that the
  // value never runs into its label.
  const std::string longLabel(40, 'W'), longValue = "1234567890";
  char line[PRINT_LINE_SIZE];
  std::snprintf(line, sizeof line, "%s", longLabel.c_str());
  EXPECT_EQ(PrintJustifyLineFarsi(line, sizeof line, longValue.c_str(), body), 1);
  EXPECT_EQ(std::string(line), longLabel + " " + longValue);
  // A missing text: -4 and the label as it was.
  std::snprintf(line, sizeof line, "%s", "Label");
  EXPECT_EQ(PrintJustifyLineFarsi(line, sizeof line, nullptr, body), -4);
  EXPECT_STREQ(line, "Label");
  EXPECT_EQ(PrintJustifyLineFarsi(nullptr, 10, "v", body), -4);
  // A small buffer is never overrun, and a Persian character is never cut in half.
  char small[12] = "مبلغ";  // 8 bytes
  EXPECT_EQ(PrintJustifyLineFarsi(small, sizeof small, "۱۲", body), 1);
  EXPECT_LT(std::strlen(small), sizeof small);
  EXPECT_EQ(std::string(small).substr(0, 8), "مبلغ");
  EXPECT_EQ(std::string(small).find_first_not_of(' ', 8), std::string::npos);
}

TEST_F(PrintTest, SeparatorFillsThePaperWithDashes) {
  for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
    useLanguage(language);
    const int dash = width("-", bodyFont);
    ASSERT_GT(dash, 0);
    const int before = newestTicket();
    printSeparator(25);
    ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
    ASSERT_GT(newestTicket(), before);
    auto lines = transcript(newestTicket());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(1 + (PAPER_WIDTH_DOTS - dash) / dash, '-'));
  }
}

TEST_F(PrintTest, FontWordsByLanguage) {
  const struct {
    int kind, flag;
    unsigned int word;
  } words[] = {{0, 1, 0x01041400}, {1, 0, 0x00031700}, {2, 0, 0x00030500}, {2, 1, 0x01030500},
               {3, 0, 0x00610400}, {4, 0, 0x00647400}, {5, 1, 0x01251800}, {9, 0, 0x00212300}};
  for (const auto& w : words) EXPECT_EQ(printFontWord(w.kind, w.flag), w.word) << w.kind;

  useLanguage(LANGUAGE_ENGLISH);
  EXPECT_EQ(titleFont, 0x01030500u);
  EXPECT_EQ(bodyFont, 0x00030500u);
  EXPECT_EQ(amountFont, 0x01030500u);
  // A language change reaches titleFont at the next printer check, amountFont only at printerInit.
  setting.Language = LANGUAGE_PERSIAN;
  EXPECT_EQ(titleFont, 0x01030500u);
  EXPECT_EQ(isPrinterOk(), 0);
  EXPECT_EQ(titleFont, 0x01041400u);
  EXPECT_EQ(bodyFont, 0x00031700u);
  EXPECT_EQ(emphasisFont, 0x00647400u);
  EXPECT_EQ(amountFont, 0x01030500u);
  printerInit(&setting);
  EXPECT_EQ(amountFont, 0x01251800u);
}

TEST_F(PrintTest, HeaderTexts) {
  useLanguage(LANGUAGE_ENGLISH);
  const struct {
    int kind;
    const char* text;
    int step, copy;
    std::string expected;
  } cases[] = {
      {1, "", 0, 1, message(143)},
      {2, "", 0, 1, message(273)},
      {3, "", 0, 1, "Balance inquiry-Fee 1,200 Rial"},
      {4, "", 0, 2, "Purchase - Merchant copy"},
      {5, "Gas", 0, 3, "Bill Gas - Duplicate"},
      {5, "Gas", 0, 2, "Bill Gas - Customer copy"},
      {6, "", 0, 1, "Charge voucher - Customer copy"},
      {7, "MCI", 0, 3, "Direct top-up MCI - Duplicate"},
      {8, "", 4, 0, "***Bill payment - Customer copy***"},
      {8, "", 0, 0, "*** - Customer copy***"},
      {9, "free text", 0, 0, "free text"},
      {9, "free text", 0, 3, message(3)},
      {11, "", 0, 0, message(131)},
      {10, "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    printTicketType(c.kind, c.text, c.step, c.copy);
    ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
    auto lines = transcript(newestTicket());
    ASSERT_EQ(lines.size(), 1u) << c.kind;
    EXPECT_EQ(lines[0], c.expected) << c.kind;
  }
}

TEST_F(PrintTest, DateLinesInBothCalendars) {
  const struct {
    int language;
    const char* dateTime;
    std::string date, time;
  } cases[] = {
      {LANGUAGE_ENGLISH, "20240315093015", "2024/03/15", "09:30:15"},
      {LANGUAGE_PERSIAN, "20240315093015", fa("1402/12/25"), fa("09:30:15")},
      {LANGUAGE_PERSIAN, "20240320000000", fa("1403/01/01"), fa("00:00:00")},
      // A damaged stored value prints zeros, never what lies past it.
      {LANGUAGE_ENGLISH, "2024", "2024/00/00", "00:00:00"},
  };
  for (const auto& c : cases) {
    useLanguage(c.language);
    char date[16], time[16];
    transactionDateAndTime(c.dateTime, date, time);
    printDateTimeEx(c.dateTime);
    ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
    auto lines = transcript(newestTicket());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lineMatches(lines[0], pair(c.date, c.time))) << c.dateTime << ": " << lines[0];
  }
  useLanguage(LANGUAGE_PERSIAN);
  printDateTime(13, "240315093015");
  ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  EXPECT_TRUE(lineMatches(transcript(newestTicket())[0], pair(message(13), fa("1402/12/25-09:30:15"))));
}

TEST_F(PrintTest, AmountAndResponseCodeLines) {
  useLanguage(LANGUAGE_ENGLISH);
  char rc91[MESSAGE_TEXT_SIZE];
  getRcMessage(91, rc91);
  printNumbers(11, 1234567);
  printAmountLine(0, "000000002750", amountFont, 1);
  printAmountLine(208, "00000", bodyFont, 1);
  printAmountLine(0, "99999999999999999999999", bodyFont, 1);  // more than 64 bits: capped, no overflow
  printResponseCodeLine(91, 1);
  printResponseCodeLine(100, 1);  // prints nothing
  ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  expectTranscript(newestTicket(), {pair(message(11), "1,234,567"), pair("Amount", "2,750 Rial"),
                                    pair("Available balance", "0 Rial"),
                                    pair("Amount", "9,223,372,036,854,775,807 Rial"),
                                    pair(std::string(rc91), "91")});
}

}  // namespace
