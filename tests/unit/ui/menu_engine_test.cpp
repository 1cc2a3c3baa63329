// The menu engine driven with keys and touches through the input queue, and the menu tables.
#include <string>
#include <vector>

#include "ui/menu.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// Items valued 101, 102, ... with texts "A", "B", ...; hidden where the mask says '-'.
std::vector<MenuItem> makeItems(const std::string& mask) {
  // One item per mask character, so mask "-xx" gives A valued 101 and hidden (visibility 0), then
  // B 102 and C 103, both visible (visibility 1).
  std::vector<MenuItem> items(mask.size());
  for (size_t i = 0; i < mask.size(); ++i)
    setMenuItemText(101 + static_cast<int>(i), std::string(1, static_cast<char>('A' + i)).c_str(),
                    mask[i] == '-' ? 0 : 1, &items[i]);
  return items;
}

// A touch in the middle of menu row k (1 to 6).
in::Event touchRow(int k) { return in::Event::touch(160, 33 * k + 16); }

// One scripted run of showMenuRows: the mask builds the items, selected is passed as the starting
// selection (-1 for none), input is queued before the call, and result is the return value
// expected.
struct MenuCase {
  const char* name;
  const char* mask;        // one character per item, '-' hidden
  int selected;
  std::vector<in::Event> input;
  int result;
};

// In every case, the visible items are numbered 1, 2, ... and hidden ones are skipped. Digits pick
// by that number across the whole menu, not by page. Pages hold six rows. Example: in "9 chooses
// from the second page", seven DOWNs move the cursor from item 1 to item 8, on page 2, and 9 still
// returns 109.
TEST_F(UiTest, MenuKeysAndTouchesChooseAsTheRowsAreNumbered) {
  // a is taken by value, so the caller's list is left alone and the extended copy is returned.
  auto then = [](std::vector<in::Event> a, const std::vector<in::Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // In "item 10 has no touch", six DOWNs put the cursor on item 7, so page 2 shows items 7 to 10
  // on rows 1 to 4. The touch on row 4 is ignored and Enter returns 107. The 30 passed below is
  // the title message number, as the next test shows.
  const MenuCase cases[] = {
      {"Enter takes the first item", "xxx", -1, keys("E"), 101},
      {"a digit beyond the visible items does nothing", "xxxx", -1, keys("54"), 104},
      {"a hidden item takes no number", "-xx", -1, keys("1"), 102},
      {"the cursor skips hidden items", "x-x", -1, keys("DE"), 103},
      {"UP on the first item wraps to the last", "xxxxxxxxxx", -1, keys("UE"), 110},
      {"DOWN on the last item wraps to the first", "xxx", -1, keys("DDDE"), 101},
      {"9 chooses from the first page", "xxxxxxxxx", -1, keys("9"), 109},
      {"9 chooses from the second page", "xxxxxxxxx", -1, keys("DDDDDDD9"), 109},
      {"a touch on page 2 row 1 is item 7", "xxxxxxxxx", -1, then(keys("DDDDDDD"), {touchRow(1)}), 107},
      {"a touch on page 1 row 3", "xxxxxxxxx", -1, {touchRow(3)}, 103},
      {"a touch on an empty row does nothing", "xxx", -1, then({touchRow(5)}, keys("E")), 101},
      {"a touch outside the rows does nothing", "xxx", -1, {in::Event::touch(2, 100), keys("2")[0]}, 102},
      {"item 10 has no touch", "xxxxxxxxxx", -1, then(keys("DDDDDD"), then({touchRow(4)}, keys("E"))), 107},
      {"item 11 is reached with the arrows", "xxxxxxxxxxx", -1, keys("UE"), 111},
      {"the selection starts the cursor", "xxx", 2, keys("E"), 102},
      {"a selection out of range starts at the first", "xxx", 7, keys("E"), 101},
      {"Cancel", "xxx", -1, keys("C"), -1},
      {"0 is not a number of the menu", "xxx", -1, keys("0"), -1},
      {"any other key leaves", "xxx", -1, keys("F"), -1},
      {"no key at all: the idle time-out", "xxx", -1, {}, -1},
      {"nothing visible", "---", -1, keys("E"), MENU_EMPTY},
  };
  // The items are rebuilt and the queue is cleared for each case, so no event left over from an
  // earlier case reaches the next menu.
  for (const MenuCase& c : cases) {
    auto items = makeItems(c.mask);
    in::clearAll();
    in::setScript(c.input);
    EXPECT_EQ(showMenuRows(static_cast<int>(items.size()), items.data(), c.selected, 30), c.result) << c.name;
  }
}

// The fixture starts in Persian. With item A hidden, B takes number 1 and D takes 3. Row 4 stays
// empty because only three items are visible. Cancel makes showMenu return after one drawing.
TEST_F(UiTest, MenuShowsTitleAndNumberedRowsInTheLanguage) {
  auto items = makeItems("-xxx");
  in::setScript(keys("C"));
  showMenu(4, items.data(), 30);
  EXPECT_EQ(termsdk::display::model().title, message(30));
  // Persian digits; the hidden item takes no number.
  EXPECT_EQ(rowText(1), " \xDB\xB1. B");
  EXPECT_EQ(rowText(3), " \xDB\xB3. D");
  EXPECT_EQ(rowText(4), "");

  // Only the language changes here. The same items are then drawn with English digits and the
  // English title.
  setting.Language = LANGUAGE_ENGLISH;
  in::setScript(keys("C"));
  showMenu(4, items.data(), 30);
  EXPECT_EQ(termsdk::display::model().title, "Main menu");
  EXPECT_EQ(rowText(2), " 2. C");
}

// UP wraps from item 1 to item 10, which is on page 2 with items 7 to 10 on rows 1 to 4.
// rowTexts(5) being empty means the row 5 text of page 1 was removed from the display model when
// the page turned.
TEST_F(UiTest, MenuTurnsToTheLastPageOnUpFromTheFirstItem) {
  setting.Language = LANGUAGE_ENGLISH;
  auto items = makeItems("xxxxxxxxxx");
  // Cancel comes only after the page is drawn.
  in::setScript(keys("UC"));
  showMenu(10, items.data(), 30);
  EXPECT_EQ(rowText(1), " 7. G");
  EXPECT_EQ(rowText(4), " 10. J");
  EXPECT_TRUE(rowTexts(5).empty());
}

// With both items hidden, the menu returns MENU_EMPTY and puts message 283 on row 2. The scripted
// Enter is there for any key wait while the notice is shown.
TEST_F(UiTest, MenuShowsTheEmptyNoticeWhenNothingIsVisible) {
  auto items = makeItems("--");
  in::setScript(keys("E"));
  EXPECT_EQ(showMenu(2, items.data(), 30), MENU_EMPTY);
  EXPECT_EQ(rowText(2), message(283));
}

// Two DOWNs from item 1 land on item 3, so Enter returns 103. This passes only if each arrow
// starts the idle count again.
TEST_F(UiTest, MenuArrowsRestartTheIdleTimeOut) {
  auto items = makeItems("xxx");
  // 20 s, 20 s and 20 s of terminal time between the keys: 60 s in all, never 30 s idle.
  LiveKeys live({SDK_KEY_DOWN, SDK_KEY_DOWN, SDK_KEY_ENTER}, 200);
  EXPECT_EQ(showMenu(3, items.data(), 30), 103);
}

// The kept text is the first 126 bytes, which is 63 whole two-byte letters. The cut falls on an
// even offset, so no letter is split.
TEST_F(UiTest, MenuItemTextIsCutOnACharacterBoundary) {
  std::string persian;
  for (int i = 0; i < 100; ++i) persian += "\xD9\xBE";   // 200 bytes of two-byte letters
  MenuItem item;
  setMenuItemText(1, persian.c_str(), 1, &item);
  EXPECT_EQ(std::string(item.text), persian.substr(0, 126));
}

// configure switches the services on a default Setting. items and count name the table.
// visibleValues lists the values expected to be visible, in table order.
struct TableCase {
  const char* name;
  void (*configure)();
  const MenuItem* items;
  int count;
  std::vector<int> visibleValues;
};

// Only a visibility of exactly 1 counts as visible. Table order is kept.
std::vector<int> visibleValues(const MenuItem* items, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i)
    if (items[i].visible == 1) out.push_back(items[i].value);
  return out;
}

// initMenus must run after the switches are set, because it is what recomputes visibility. For
// example, SupportRollRequest alone decides whether merchant value 4 appears.
TEST_F(UiTest, MenuTablesFollowTheServiceSwitches) {
  const TableCase cases[] = {
      {"merchant without the roll request", [] { setting.SupportRollRequest = 0; }, merchantMenuItems,
       MERCHANT_MENU_COUNT, {1, 2, 3, 6, 7, 8}},
      {"merchant with the roll request", [] { setting.SupportRollRequest = 1; }, merchantMenuItems,
       MERCHANT_MENU_COUNT, {1, 2, 3, 4, 6, 7, 8}},
      {"support: SIM registration needs GPRS",
       [] { setting.SupportSimCardRegister = 1; setting.HostConnectionType = 1; }, supportMenuItems,
       SUPPORT_MENU_COUNT, {1, 2, 3, 5, 6, 8}},
      {"support: SIM registration on GPRS",
       [] { setting.SupportSimCardRegister = 1; setting.HostConnectionType = 0; }, supportMenuItems,
       SUPPORT_MENU_COUNT, {1, 2, 3, 4, 5, 6, 8}},
      {"supervisor share at origin", [] { setting.SupportShareAtOrigin = 1; }, supervisorMenuItems,
       SUPERVISOR_MENU_COUNT, {1, 2, 3, 4, 6}},
      {"shortcut", [] { setting.SupportRollRequest = 0; }, shortcutMenuItems, SHORTCUT_MENU_COUNT, {1, 5, 6}},
      {"customer: a charge kind is enough for the charge entry",
       [] { setting.SupportPurchase = 1; setting.SupportVoucherCharge = 1; setting.SupportBalance = 1; },
       customerMenuItems, CUSTOMER_MENU_COUNT, {1, 4, 5}},
      {"mobile charge: voucher only", [] { setting.SupportVoucherCharge = 1; }, mobileChargeMenuItems,
       MOBILE_CHARGE_MENU_COUNT, {2}},
      {"main menu", [] {}, mainMenuItems, MAIN_MENU_COUNT, {1, 2, 3, 4, 5}},
      {"preset amounts: 10,000 never", [] {}, presetAmountItems, PRESET_AMOUNT_COUNT, {2, 3, 4, 5}},
  };
  // Setting is reset for every case, because the fixture resets it only once per test and switches
  // from an earlier case would otherwise carry over.
  for (const TableCase& c : cases) {
    setting = Setting{};
    c.configure();
    initMenus();
    EXPECT_EQ(visibleValues(c.items, c.count), c.visibleValues) << c.name;
  }
}

// The texts are filled by initMenus, so it is called again after each language change. The fee of
// 1500 is written as "1,500", between message 51 and message 5.
TEST_F(UiTest, MenuTablesTakeTheTextsOfTheLanguage) {
  setting.Language = LANGUAGE_ENGLISH;
  setting.BalanceWage = 1500;
  setting.SupportBalance = 1;
  initMenus();
  EXPECT_EQ(std::string(mainMenuItems[4].text), message(49));
  EXPECT_EQ(std::string(customerMenuItems[4].text),
            message(2) + " - " + message(51) + " 1,500 " + message(5));
  EXPECT_EQ(std::string(presetAmountItems[5].text), "500,000 " + message(5));

  setting.Language = LANGUAGE_PERSIAN;
  initMenus();
  EXPECT_EQ(std::string(mainMenuItems[0].text), message(39));
  // The fee in Persian digits, in the reversed order of a right-to-left row.
  EXPECT_NE(std::string(customerMenuItems[4].text).find("\xDB\xB0\xDB\xB0\xDB\xB5,\xDB\xB1"), std::string::npos)
      << customerMenuItems[4].text;
}

}  // namespace

// The English balance row ran off the screen ("Balance inquiry - Fee 0 Ri"): a row too wide is
// drawn smaller, whole, in either language.
TEST_F(UiTest, EveryCustomerMenuRowIsDrawnWhole) {
  // For each language, every customer service is switched on. Cancel makes showMenu return -1
  // after one drawing. At least five items must be drawn, and each item's box must lie within 0 to
  // kWidth.
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_PERSIAN}) {
    setting = Setting{};
    setting.Language = language;
    setting.BalanceWage = 1500;
    setting.SupportPurchase = setting.SupportPurchaseId = setting.SupportBalance = setting.SupportBillPayment = 1;
    setting.SupportTopupCharge = setting.SupportVoucherCharge = setting.SupportSubsidyPurchase = 1;
    initMenus();
    // The display is reset so that only this language's drawing is measured, not the items left
    // from the previous pass.
    termsdk::display::reset();
    in::setScript(keys("C"));
    EXPECT_EQ(showMenu(CUSTOMER_MENU_COUNT, customerMenuItems, CUSTOMER_MENU_TITLE), -1);
    const auto items = termsdk::display::model().items;
    ASSERT_GE(items.size(), 5u) << language;
    for (const auto& item : items) {
      EXPECT_GE(item.x, 0) << item.text;
      EXPECT_LE(item.x + item.width, termsdk::display::kWidth) << item.text;
    }
  }
}
