// Screen helpers: the key waits, the centred bitmap, the status bar (battery watch, incomplete-
// transaction mark, date and time in both calendars) and the detail rows of the result screens.
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "calendar/calendar.h"
#include "core/terminal.h"
#include "display/bmp.h"
#include "storage/database.h"
#include "record/transaction_record.h"
#include "ui/screen.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;
namespace disp = termsdk::display;

// keys is the script. forKey and forConfirm are what waitForKey and waitForConfirm must return for
// it.
struct WaitCase {
  const char* keys;
  int forKey;
  int forConfirm;
};

// With "5E", waitForKey returns the first key, '5'. waitForConfirm passes over '5' and answers 0
// for the Enter after it. With no key, both waits return 2.
TEST_F(UiTest, KeyWaitsAnswerKeyOrTimeOut) {
  const WaitCase cases[] = {
      {"", 2, 2},     // no key: the same value as the Cancel key code
      {"E", SDK_KEY_ENTER, 0},
      {"C", SDK_KEY_ESC, 1},
      {"5E", '5', 0},  // waitForConfirm ignores other keys
  };
  for (const WaitCase& c : cases) {
    in::setScript(keys(c.keys));
    EXPECT_EQ(waitForKey(15000), c.forKey) << c.keys;
    // The script is queued again because the first wait consumed the events.
    in::setScript(keys(c.keys));
    EXPECT_EQ(waitForConfirm(30000), c.forConfirm) << c.keys;
  }
}

// With handle 1, kinds 0 and -1 play and kind 1 does not. Handle -1 never plays. After each case,
// stopAnimation must leave nothing for sdk3rdDisplayGIF to step.
TEST_F(UiTest, AnimationsPlayOnlyForTheirKindsAndWithSupport) {
  const struct {
    int handle;
    int kind;
    bool playing;
  } cases[] = {{1, 0, true}, {1, -1, true}, {1, 1, false}, {-1, 0, false}};
  for (const auto& c : cases) {
    animationHandle = c.handle;
    startAnimation(c.kind);
    // sdk3rdDisplayGIF steps a started animation and fails when none is playing.
    EXPECT_EQ(sdk3rdDisplayGIF() == SDK_OK, c.playing) << c.handle << " " << c.kind;
    // The handle is set back to 1 so that stopAnimation acts even after the -1 case.
    animationHandle = 1;
    stopAnimation();
    EXPECT_NE(sdk3rdDisplayGIF(), SDK_OK);
  }
  // animationHandle is left at -1 when the test ends.
  animationHandle = -1;
}

// The file holds width times height pixels of one colour as a 24-bit BMP under the root's
// mtd0/res. Any earlier file is truncated. The temporary stream is flushed and closed at the end
// of the statement.
void writeBmp(const std::string& name, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
  auto bytes = termsdk::encodeBmp24(width, height, rgb);
  std::ofstream(paytest::rootPath("mtd0/res/" + name), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// count bytes of 'B' give a file too short to hold a whole bitmap.
void writeBytes(const std::string& name, size_t count) {
  std::ofstream(paytest::rootPath("mtd0/res/" + name), std::ios::binary | std::ios::trunc) << std::string(count, 'B');
}

// The 400 by 300 bitmap covers the whole 320 by 240 screen, corner to corner. The 100 by 50 bitmap
// is centred: x runs from (320 - 100) / 2 = 110 to 209 and y from (240 - 50) / 2 = 95 to 144. The
// pixels just outside that box are checked too.
TEST_F(UiTest, CentredBitmapIsClampedToTheScreen) {
  const uint16_t red = disp::rgb565(255, 0, 0), blue = disp::rgb565(0, 0, 255);
  writeBmp("big.bmp", 400, 300, 255, 0, 0);
  EXPECT_EQ(drawBmpDep("/mtd0/res/big.bmp"), 0);
  EXPECT_EQ(disp::pixel(0, 0), red);
  EXPECT_EQ(disp::pixel(319, 239), red);

  // The screen is reset so that the red of the big bitmap cannot pass for the background in the
  // checks around the small one.
  disp::reset();
  writeBmp("small.bmp", 100, 50, 0, 0, 255);
  EXPECT_EQ(drawBmpDep("/mtd0/res/small.bmp"), 0);
  EXPECT_EQ(disp::pixel(110, 95), blue);
  EXPECT_EQ(disp::pixel(209, 144), blue);
  EXPECT_NE(disp::pixel(109, 95), blue);
  EXPECT_NE(disp::pixel(210, 145), blue);

  // A missing file gives -1, 20 bytes give -2 and 24 bytes give -3, so each case returns its own
  // code.
  writeBytes("short1.bmp", 20);
  writeBytes("short2.bmp", 24);
  EXPECT_EQ(drawBmpDep("/mtd0/res/none.bmp"), -1);
  EXPECT_EQ(drawBmpDep("/mtd0/res/short1.bmp"), -2);
  EXPECT_EQ(drawBmpDep("/mtd0/res/short2.bmp"), -3);
}

TEST_F(UiTest, TitleBarShowsTheIncompleteTransactionMark) {
  // The bitmap is drawn into the mark's box at (1, 5), 22 by 22, on a clean screen, and pixel (12,
  // 16) is read as its fingerprint.
  auto markPixel = [](const char* bitmap) {
    disp::reset();
    sdkDispShowBmp(1, 5, 22, 22, bitmap);
    return disp::pixel(12, 16);
  };
  const uint16_t settlement = markPixel("/mtd0/res/settl.bmp"), reversal = markPixel("/mtd0/res/rev.bmp");
  // The two marks must differ at the sampled pixel, or the cases could not tell them apart.
  ASSERT_NE(settlement, reversal);
  const struct {
    int state;
    uint16_t pixel;
  } cases[] = {{0, COLOR_TITLE_BAR}, {1, settlement}, {2, reversal}};
  // State 0 leaves the plain title bar colour at the mark's pixel. States 1 and 2 show the two
  // marks.
  for (const auto& c : cases) {
    setting.IncompleteTransaction = c.state;
    showTitle(30, 1);
    EXPECT_EQ(disp::pixel(12, 16), c.pixel) << c.state;
  }
}

// The 19 by 19 block at (x, 5) of the screen.
std::vector<uint16_t> iconBlock(int x) {
  // The block is row-major: y from 5 to 23, x from x to x + 18.
  std::vector<uint16_t> out;
  for (int y = 5; y < 24; ++y)
    for (int i = x; i < x + 19; ++i) out.push_back(disp::pixel(i, y));
  return out;
}

// The expected block is the title drawn without icons (second argument 0) with the bitmap copied
// on top. The title drawn with icons must match it. Wi-Fi picks its bitmap by signal (80, 30, 10)
// at x 264. The other link shows the Operator's logo at x 239.
TEST_F(UiTest, TitleBarShowsTheLinkOfTheSettings) {
  const struct {
    const char* name;
    int link;
    const char* wifiSignal;
    const char* op;
    int x;
    const char* bitmap;
  } cases[] = {
      {"Wi-Fi, strong", 1, "80", "", 264, "/mtd0/res/wf4.bmp"},
      {"Wi-Fi, weak", 1, "30", "", 264, "/mtd0/res/wf2.bmp"},
      {"Wi-Fi, very weak", 1, "10", "", 264, "/mtd0/res/wf1.bmp"},
      {"GPRS, operator logo", 0, "80", "mtnirancell", 239, "/mtd0/res/mtn.bmp"},
      {"GPRS, operator logo", 0, "80", "rightel", 239, "/mtd0/res/rightel.bmp"},
  };
  for (const auto& c : cases) {
    termsdk::setDeviceValue("WIFI", "Signal", c.wifiSignal);
    setting.HostConnectionType = c.link;
    std::strcpy(setting.Operator, c.op);
    showTitle(30, 0);
    sdkDispShowBmp(c.x, 5, 19, 19, c.bitmap);
    auto expected = iconBlock(c.x);
    showTitle(30, 1);
    EXPECT_EQ(iconBlock(c.x), expected) << c.name;
  }
  // The signal is set back to 80 so later tests do not see the last value written here.
  termsdk::setDeviceValue("WIFI", "Signal", "80");
}

// The foot of the screen where the key-hint bars stand.
std::vector<uint16_t> hintBarBlock() {
  // The block covers x from 4 to 315 and y from 209 to 238, the same 312 by 30 box the bitmaps are
  // drawn into below.
  std::vector<uint16_t> out;
  for (int y = 209; y < 239; ++y)
    for (int x = 4; x < 316; ++x) out.push_back(disp::pixel(x, y));
  return out;
}

// Each bar must match its bitmap drawn alone on a clean screen. It must also differ from every bar
// checked before it, so a bar drawn with the wrong bitmap cannot pass by matching another one.
TEST_F(UiTest, EachKeyHintBarIsItsBitmapInTheCurrentLanguage) {
  const struct {
    KeyHintBar bar;
    int language;
    const char* bitmap;
  } cases[] = {
      {KEY_HINT_OK_CANCEL, LANGUAGE_PERSIAN, "/mtd0/res/downOk.bmp"},
      {KEY_HINT_OK_CANCEL, LANGUAGE_ENGLISH, "/mtd0/res/downOkEn.bmp"},
      {KEY_HINT_PRINT_CANCEL, LANGUAGE_PERSIAN, "/mtd0/res/downPrint.bmp"},
      {KEY_HINT_PRINT_CANCEL, LANGUAGE_ENGLISH, "/mtd0/res/downPrintEn.bmp"},
      {KEY_HINT_DOWNLOAD_CANCEL, LANGUAGE_PERSIAN, "/mtd0/res/downTms.bmp"},
      {KEY_HINT_DOWNLOAD_CANCEL, LANGUAGE_ENGLISH, "/mtd0/res/downTmsEn.bmp"},
  };
  std::vector<std::vector<uint16_t>> seen;
  for (const auto& c : cases) {
    disp::reset();
    sdkDispShowBmp(4, 209, 312, 30, c.bitmap);
    const auto expected = hintBarBlock();
    disp::reset();
    setting.Language = c.language;
    drawKeyHintBar(c.bar);
    EXPECT_EQ(hintBarBlock(), expected) << c.bitmap;
    for (const auto& other : seen) EXPECT_NE(expected, other) << c.bitmap << " looks like another bar";
    seen.push_back(expected);
  }
}

// TearDown puts back battery level 4 and external power before the base teardown, so later tests
// run on a powered terminal.
class Battery : public UiTest {
 protected:
  void TearDown() override {
    termsdk::setDeviceValue("POWER", "Battery", "4");
    termsdk::setDeviceValue("POWER", "ExternalPower", "1");
    UiTest::TearDown();
  }
  static void power(int level, int external) {
    termsdk::setDeviceValue("POWER", "Battery", std::to_string(level));
    termsdk::setDeviceValue("POWER", "ExternalPower", std::to_string(external));
  }
};

// External power stays off. Level 0 warns the first time, stays quiet the second time, is armed
// again by the rise to 2, and then warns again. Enter is scripted to dismiss the warning when it
// shows.
TEST_F(Battery, LowPowerWarnsOnceUntilTheLevelRises) {
  const struct {
    int level;
    bool warned;
  } steps[] = {{0, true}, {0, false}, {2, false}, {0, true}};
  for (const auto& s : steps) {
    power(s.level, 0);
    disp::reset();
    in::setScript(keys("E"));
    drawStatusBar(0);
    EXPECT_EQ(rowText(1) == "LOW POWER" && rowText(2) == "PLS CHARGE", s.warned) << s.level;
  }
}

// Level -1 without external power shows the battery error. Power arrives 100 ms later from the
// thread, and drawStatusBar returns. The join comes before the checks so the thread has finished.
TEST_F(Battery, FailingBatteryStaysOnWhenPowerComesBack) {
  power(-1, 0);
  std::thread plug([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    termsdk::setDeviceValue("POWER", "ExternalPower", "1");
  });
  drawStatusBar(0);   // returns instead of halting
  plug.join();
  EXPECT_EQ(rowText(1), "BAT ERR OR LOW POWER");
  EXPECT_EQ(rowText(2), "SHUTTING DOWN..");
}

// The "threadsafe" style runs the statement in a freshly started child process, because other
// tests here start threads. At level -2 the child must exit with code 0.
TEST_F(Battery, FailingBatteryHaltsTheTerminal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        power(-2, 0);
        drawStatusBar(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The date item of the status bar: the text drawn in the title bar.
disp::TextItem statusDateItem() {
  // This is the first positioned text whose y is under 32, so it lies inside the title bar. An
  // empty item comes back when there is none.
  for (const auto& item : disp::model().items)
    if (item.mode == disp::kModePositioned && item.y < 32) return item;
  return {};
}
std::string statusDate() { return statusDateItem().text; }

// The date ran under the link and battery icons in both languages at font 24. Every weekday, in
// both languages and with every link, the date's box must end left of the leftmost icon (the
// operator logo, drawn from W - 81) and begin right of the incomplete-transaction mark (x 1-23).
TEST_F(UiTest, StatusBarDateStaysLeftOfTheIcons) {
  // 2 languages times 7 days times 2 links gives 28 checks. The incomplete-transaction state is 2
  // so that the mark is drawn. The date's box must fit between x 23 and SDK_DISP_WIDTH - 81.
  for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
    for (int day = 21; day < 28; ++day) {   // 21 to 27 March 2026: every weekday once (messages 21-27)
      for (int link : {0, 1}) {
        SCOPED_TRACE("language " + std::to_string(language) + ", day " + std::to_string(day) + ", link " +
                     std::to_string(link));
        // The fields are two-digit year, month, day, hour, minute and second, as the "26/03/21-"
        // prefix in the next test shows.
        const int now[6] = {26, 3, day, 23, 58, 0};
        ASSERT_EQ(setRtcDateTime(now), SDK_OK);
        setting.Language = language;
        setting.HostConnectionType = link;
        setting.IncompleteTransaction = 2;
        disp::reset();
        showTitle(30, 1);
        drawStatusBar(1);
        disp::TextItem date = statusDateItem();
        ASSERT_FALSE(date.text.empty());
        EXPECT_GE(date.x, 23) << date.text;
        EXPECT_LE(date.x + date.width, SDK_DISP_WIDTH - 81) << date.text;
        EXPECT_NE(date.text.find(message(day)), std::string::npos)
            << "the weekday is kept: " << date.text;
      }
    }
  }
  // The link and mark state are set back so the icons drawn by later tests in this process start
  // from the defaults.
  setting.IncompleteTransaction = 0;
  setting.HostConnectionType = 0;
}

TEST_F(UiTest, StatusBarDateInBothCalendars) {
  const int nowValue[6] = {26, 3, 21, 10, 5, 0};   // a Saturday, 1 Farvardin 1405
  ASSERT_EQ(setRtcDateTime(nowValue), SDK_OK);
  setting.Language = LANGUAGE_ENGLISH;
  drawStatusBar(1);
  std::string english = statusDate();
  // The English date starts with year/month/day and a dash, and ends with the weekday, message 21.
  EXPECT_EQ(english.rfind("26/03/21-", 0), 0u) << english;
  EXPECT_EQ(english.substr(english.size() - message(21).size()), message(21)) << english;

  setting.Language = LANGUAGE_PERSIAN;
  disp::reset();
  drawStatusBar(1);
  std::string persian = statusDate();
  // The Persian date starts with the weekday and a space, and ends with the Solar Hijri date.
  EXPECT_EQ(persian.rfind(message(21) + " ", 0), 0u) << persian;
  // 1405/01/01 in Persian digits, reversed for the right-to-left row.
  const std::string date = "\xDB\xB1\xDB\xB0/\xDB\xB1\xDB\xB0/\xDB\xB5\xDB\xB0\xDB\xB4\xDB\xB1";
  EXPECT_EQ(persian.substr(persian.size() - date.size()), date) << persian;
}

// localizeDigits in the language set now.
std::string localized(const std::string& text) {
  // The buffer allows two bytes for each character plus the terminator. c_str() cuts the result at
  // the first NUL.
  std::string out(2 * text.size() + 1, '\0');
  localizeDigits(text.c_str(), &out[0]);
  return out.c_str();
}

// show is called as show(3, COLOR_HIGHLIGHT, 0). expected is a function so that its messages are
// read after the case's language is set.
struct ResultCase {
  const char* name;
  int (*show)(int, unsigned int, int);
  int language;
  std::vector<std::string> (*expected)();   // label and value, in the case's language
};

// The price "000002750000" is shown as 2,750,000. The card keeps its first six and last four
// digits, with *** between. The date 260321 and time 100500 become 2026/03/21-10:05:00 in English
// and 1405/01/01 in Persian.
TEST_F(UiTest, ResultRowsReadTheTransaction) {
  currentTransaction = TransactionRecord{};
  std::strcpy(currentTransaction.Price, "000002750000");
  std::strcpy(currentTransaction.PAN, "6037701234567890");
  std::strcpy(currentTransaction.Trace, "000123");
  std::strcpy(currentTransaction.RRN, "401234567890");
  std::strcpy(currentTransaction.Date, "260321");
  std::strcpy(currentTransaction.Time, "100500");
  // An empty terminal number is shown as eight zeros.
  config.TerminalNo[0] = '\0';
  const ResultCase cases[] = {
      {"amount", showSucceedResultNprice, LANGUAGE_ENGLISH,
       [] { return std::vector<std::string>{message(0), "2,750,000 " + message(5)}; }},
      {"amount in Persian digits", showSucceedResultNprice, LANGUAGE_PERSIAN,
       [] {
         return std::vector<std::string>{message(0),
                                         "\xDB\xB0\xDB\xB0\xDB\xB0,\xDB\xB0\xDB\xB5\xDB\xB7,\xDB\xB2 " + message(5)};
       }},
      {"card with its bank", showCardResult, LANGUAGE_ENGLISH,
       [] { return std::vector<std::string>{message(133) + " " + message(233), "603770***7890"}; }},
      {"reference", showReferenceResult, LANGUAGE_ENGLISH,
       [] { return std::vector<std::string>{message(79) + "-" + message(12), "000123-401234567890"}; }},
      {"terminal without a number, and the Gregorian time in English", showTerminalTimeResult, LANGUAGE_ENGLISH,
       [] { return std::vector<std::string>{message(33) + ": 00000000", "2026/03/21-10:05:00"}; }},
      {"the Solar Hijri time in Persian", showTerminalTimeResult, LANGUAGE_PERSIAN,
       [] { return std::vector<std::string>{message(33) + ": " + localized("00000000"), localized("1405/01/01-10:05:00")}; }},
      {"no purchase identifier: no row", showPurchaseIdResult, LANGUAGE_ENGLISH,
       [] { return std::vector<std::string>{}; }},
  };
  for (const ResultCase& c : cases) {
    setting.Language = c.language;
    disp::reset();
    c.show(3, COLOR_HIGHLIGHT, 0);
    EXPECT_EQ(rowTexts(3), c.expected()) << c.name;
  }

  // Without a trace number the row is the reference number alone, not "-401234567890"; the
  // other way round the trace number alone.
  setting.Language = LANGUAGE_ENGLISH;
  // A missing trace leaves label message 12 with the reference number alone. A missing reference
  // number leaves label 79 with the trace. Neither gives no row.
  struct {
    const char *trace, *rrn;
    std::vector<std::string> row;
  } partial[] = {{"", "401234567890", {message(12), "401234567890"}},
                 {"000123", "", {message(79), "000123"}},
                 {"", "", {}}};
  for (const auto& c : partial) {
    std::strcpy(currentTransaction.Trace, c.trace);
    std::strcpy(currentTransaction.RRN, c.rrn);
    disp::reset();
    showReferenceResult(3, COLOR_HIGHLIGHT, 0);
    EXPECT_EQ(rowTexts(3), c.row) << c.trace << "-" << c.rrn;
  }
}

// Pixel (1, 2 * screenRowHeight + 1) is just inside the left edge of row 2, so it shows the band
// colour. After the plain redraw it shows colour value 7. rowTexts(2) holding only two texts means
// the second draw replaced the items of the first.
TEST_F(UiTest, HighlightedDetailRowIsABandWithWhiteText) {
  showMessageJustifiedNegativeEx("Label", "Value", 2, COLOR_HIGHLIGHT, 0);
  EXPECT_EQ(disp::pixel(1, 2 * screenRowHeight + 1), COLOR_HIGHLIGHT);
  // A plain row after it is written in black again on a cleared row.
  showMessageJustifiedNegativeEx("Label", "Value", 2, 0, 0);
  EXPECT_EQ(disp::pixel(1, 2 * screenRowHeight + 1), sdkSysGetColorValue(7));
  EXPECT_EQ(rowTexts(2), (std::vector<std::string>{"Label", "Value"}));
}

}  // namespace
