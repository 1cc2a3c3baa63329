// Text on the emulated screen: direction, placement modes, shaping and the text model.
#include <gtest/gtest.h>

#include <sdk.h>

#include <string>
#include <vector>

#include "display/screen.h"
#include "display/text.h"
#include "terminal_root.h"

namespace ds = termsdk::display;

namespace {

const std::string kPersianLabel = "\xd9\x85\xd8\xa8\xd9\x84\xd8\xba";  // "mablagh" (amount)
const std::string kPersianValue = "\xdb\xb1\xdb\xb2\xdb\xb3";          // Persian digits 1 2 3

class ScreenText : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    ds::reset();
    // Every test here measures or draws glyphs, so it stops early when the font files are not
    // found.
    ASSERT_TRUE(termsdk::text::fontsAvailable());
  }
  // Returns the first model item on the row; when there is none, it records a failure and returns
  // a default item so the caller can go on.
  static ds::TextItem only(int row) {
    ds::Model m = ds::model();
    for (const auto& item : m.items)
      if (item.row == row) return item;
    ADD_FAILURE() << "nothing on row " << row;
    return {};
  }
  // Keeps model order, so the first item placed on a row comes first.
  static std::vector<ds::TextItem> onRow(int row) {
    std::vector<ds::TextItem> out;
    for (const auto& item : ds::model().items)
      if (item.row == row) out.push_back(item);
    return out;
  }
};

TEST_F(ScreenText, LabelAndValueSidesFollowTheDirectionOfTheRowsLabel) {
  struct Case {
    const char* name;
    std::string label, value;
    bool labelAtRight;
  } cases[] = {
      {"persian", kPersianLabel, kPersianValue, true},
      {"english", "Amount", "1,000", false},
      {"persian label, latin value", kPersianLabel, "192.168.1.1", true},
  };
  for (const Case& c : cases) {
    ds::reset();
    ASSERT_EQ(sdkDispFillRowRam(2, c.label.c_str(), SDK_DISP_LABEL), SDK_OK);
    ASSERT_EQ(sdkDispFillRowRam(2, c.value.c_str(), SDK_DISP_VALUE), SDK_OK);
    auto items = onRow(2);
    ASSERT_EQ(items.size(), 2u) << c.name;
    // The label was placed before the value, so model order tells them apart.
    const auto& label = items[0];
    const auto& value = items[1];
    const int rightEdgeOfLabel = label.x + label.width;
    // On the 320-pixel screen, a right-to-left label sits in the right half and reaches x >= 300,
    // and its value ends before the centre; the third case shows a Latin value following its
    // Persian label's side.
    if (c.labelAtRight) {
      EXPECT_GT(label.x, 160) << c.name;
      EXPECT_GE(rightEdgeOfLabel, 300) << c.name;
      EXPECT_LT(value.x + value.width, 160) << c.name;
    } else {
      EXPECT_LT(label.x, 20) << c.name;
      EXPECT_LT(rightEdgeOfLabel, 160) << c.name;
      EXPECT_GT(value.x, 160) << c.name;
      EXPECT_GE(value.x + value.width, 300) << c.name;
    }
  }
}

TEST_F(ScreenText, CentredRowsAreCentredAndInkLandsWhereTheModelSays) {
  for (const std::string& text : {std::string("Main Menu"), kPersianLabel}) {
    ds::reset();
    ASSERT_EQ(sdkDispFillRowRam(3, text.c_str(), SDK_DISP_CENTER), SDK_OK);
    auto item = only(3);
    EXPECT_NEAR(item.x + item.width / 2, 160, 1) << text;
    // Black ink inside the text's box, none in the left and right margins of the row.
    int inkInside = 0, inkOutside = 0;
    // Row 3 of 34-pixel rows covers y = 102..135.
    for (int y = 3 * 34; y < 4 * 34; ++y)
      for (int x = 0; x < 320; ++x) {
        if (ds::pixel(x, y) == 0xFFFF) continue;
        (x >= item.x - 2 && x <= item.x + item.width + 2 ? inkInside : inkOutside)++;
      }
    EXPECT_GT(inkInside, 50) << text;
    EXPECT_EQ(inkOutside, 0) << text;
  }
}

// Draws a text into a coverage canvas and returns the columns [0, width) of it.
std::vector<uint8_t> render(const std::string& text, int columns) {
  // Forty rows of coverage bytes, 0 where nothing is drawn; the callback drops every dot outside
  // the canvas, so only the leftmost columns are kept.
  std::vector<uint8_t> canvas(static_cast<size_t>(columns) * 40, 0);
  termsdk::text::draw(text, 24, 0, 30, [&](int x, int y, uint8_t c) {
    if (x >= 0 && x < columns && y >= 0 && y < 40) canvas[static_cast<size_t>(y) * columns + x] = c;
  });
  return canvas;
}

TEST_F(ScreenText, ARowWithArabicScriptIsMirroredWhole) {
  // The glyph drawn leftmost: the first character in a left-to-right text, the last one in a
  // text holding Arabic script (digits and Latin runs included).
  struct Case {
    std::string text, leftmost;
  } cases[] = {
      {"12", "1"},
      {"\xdb\xb1\xdb\xb2", "\xdb\xb2"},   // Persian 1 2 -> 2 drawn at the left
      {"ab \xdb\xb1", "\xdb\xb1"},        // mixed: the whole line right to left
      {"\xdb\xb1 a", "a"},
  };
  for (const Case& c : cases) {
    // The canvas is exactly as wide as the expected leftmost glyph drawn alone.
    const int columns = termsdk::text::measure(c.leftmost, 24).width;
    ASSERT_GT(columns, 0);
    auto whole = render(c.text, columns);
    auto alone = render(c.leftmost, columns);
    int differing = 0, inked = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      // Coverage above 127 counts as ink; fewer than a fifth of the inked dots, plus 2, may
      // differ, so 60 inked dots allow at most 13.
      differing += (whole[i] > 127) != (alone[i] > 127);
      inked += alone[i] > 127;
    }
    EXPECT_GT(inked, 10) << c.text;
    EXPECT_LT(differing, inked / 5 + 2) << c.text;
  }
}

TEST_F(ScreenText, PersianLettersJoin) {
  const std::string beh = "\xd8\xa8";  // isolated beh is wider than its joined forms
  // Three joined behs must measure narrower than three isolated ones side by side.
  EXPECT_LT(termsdk::text::measure(beh + beh + beh, 24).width,
            3 * termsdk::text::measure(beh, 24).width);
  EXPECT_TRUE(termsdk::text::hasArabicScript(kPersianValue));
  EXPECT_FALSE(termsdk::text::hasArabicScript("Amount 123"));
}

TEST_F(ScreenText, FontSizesScaleTheText) {
  int previous = 0;
  for (int size : {12, 16, 24, 32}) {
    ASSERT_EQ(sdkDispSetFontSize(size), SDK_OK);
    EXPECT_EQ(sdkDispGetFontSize(), size);
    int width = termsdk::text::measure("Purchase", size).width;
    // Each larger size must give a strictly wider word.
    EXPECT_GT(width, previous) << size;
    previous = width;
  }
  sdkDispSetFontSize(20);
  EXPECT_EQ(sdkDispGetFontSize(), 24);  // the nearest size the terminal has
}

TEST_F(ScreenText, ModelKeepsTitleAndRowsUntilSomethingCoversThem) {
  sdkDispSetRectColor(0, 0, 319, 32, 462);
  sdkDispSetFontColor(sdkSysGetColorValue(7));
  sdkDispFillRowRam(0, "Main Menu", SDK_DISP_CENTER);
  sdkDispSetFontColor(sdkSysGetColorValue(0));
  // A highlighted row: the rectangle first, the text on it stays in the model.
  sdkDispSetRectColor(5, 33, 314, 66, 2804);
  sdkDispFillRowRam(1, " 1. Merchant", SDK_DISP_LABEL);
  sdkDispFillRowRam(2, " 2. Supervisor", SDK_DISP_LABEL);
  sdkDispFillRowRam(3, " 3. Support", SDK_DISP_LABEL);
  sdkDispDrawText(40, 120, "G3QMR202206291002");
  // Empty text adds no item, so only the three rows and the positioned serial count.
  sdkDispDrawText(45, 205, "");  // an empty merchant name leaves nothing to read
  ds::Model m = ds::model();
  EXPECT_EQ(m.title, "Main Menu");
  ASSERT_EQ(m.items.size(), 4u);
  EXPECT_EQ(m.items[0].text, " 1. Merchant");

  // Row 2 is cleared by number and row 3 by an area of y 102..135; row 1 and the positioned text
  // at y 120 survive, the latter being removed along with row 3.
  sdkDispClearRow(2);                                   // clears one row only
  sdkDispClearAt(0, 34 * 3, 319, 34 * 3 + 33);          // and an area over row 3
  m = ds::model();
  ASSERT_EQ(m.items.size(), 2u);
  EXPECT_EQ(m.items[0].text, " 1. Merchant");
  EXPECT_EQ(m.items[1].text, "G3QMR202206291002");
  EXPECT_EQ(m.items[1].mode, ds::kModePositioned);

  // The argument comes back in the JSON as the language field.
  std::string json = ds::modelJson(1);
  EXPECT_NE(json.find("\"title\":\"Main Menu\""), std::string::npos) << json;
  EXPECT_NE(json.find("{\"row\":1,\"text\":\" 1. Merchant\",\"mode\":7}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"language\":1"), std::string::npos);

  // Clearing the screen drops both the items and the title.
  sdkDispClearScreen();
  EXPECT_TRUE(ds::model().items.empty());
  EXPECT_TRUE(ds::model().title.empty());
}

TEST_F(ScreenText, RowLayoutFollowsTheLineMode) {
  struct Case {
    int rowHeight, lastRow;
  } cases[] = {{34, 6}, {30, 7}};
  for (const Case& c : cases) {
    // The third argument is the row height: 34-pixel rows give rows 0..6 (7*34 = 238), while
    // 30-pixel rows give rows 0..7 (8*30 = 240).
    ASSERT_EQ(sdkSysMultiSetLineMode(7, 7, c.rowHeight, 0), SDK_OK);
    EXPECT_EQ(sdkDispFillRowRam(c.lastRow, "x", SDK_DISP_CENTER), SDK_OK) << c.rowHeight;
    EXPECT_EQ(sdkDispFillRowRam(c.lastRow + 1, "x", SDK_DISP_CENTER), SDK_PARA_ERR) << c.rowHeight;
    EXPECT_EQ(sdkDispClearRow(c.lastRow + 1), SDK_PARA_ERR);
    auto item = only(c.lastRow);
    // The text's vertical middle must be within 2 pixels of the row's centre; for row 6 of
    // 34-pixel rows that is 6*34 + 17 = 221.
    const int middle = item.y + item.height / 2;
    EXPECT_GE(middle, c.lastRow * c.rowHeight + c.rowHeight / 2 - 2) << c.rowHeight;
    EXPECT_LE(middle, c.lastRow * c.rowHeight + c.rowHeight / 2 + 2) << c.rowHeight;
  }
  // A negative row and a null text are both refused as parameter errors.
  EXPECT_EQ(sdkDispFillRowRam(-1, "x", SDK_DISP_CENTER), SDK_PARA_ERR);
  EXPECT_EQ(sdkDispFillRowRam(1, nullptr, SDK_DISP_CENTER), SDK_PARA_ERR);
  EXPECT_GT(sdkSysGetMaxLetterPerLine(), 15);
}

}  // namespace
