// The SIM-card entries that no menu shows (merchant item 5, shortcut items 3 and 4): each says
// under its own title that the service is not available, and a cancelled list shows nothing.
#include <gtest/gtest.h>

#include <sdk.h>

#include <string>

#include "../ui/ui_fixture.h"
#include "core/ui_message_ids.h"
#include "menus/merchant_menu.h"
#include "menus/shortcut_menu.h"
#include "ui/menu.h"

namespace {

using uitest::message;
using uitest::rowText;

class SimCardEntries : public uitest::UiTest {};

TEST_F(SimCardEntries, EachShowsItsTitleAndNotAvailable) {
  initMenus();
  const struct {
    int (*entry)();
    const char* keys;
    int title;   // -1: nothing but the list is shown
    int result;
  } cases[] = {
      {merchantSIMcard, "1", UI_MSG_SIM_CARD_BALANCE, 0},
      {merchantSIMcard, "2", UI_MSG_SIM_CARD_RECHARGE, 0},
      {merchantSIMcard, "C", -1, -1},
      {shortcutMerchantSIMcardBalance, "", UI_MSG_SIM_CARD_BALANCE, 0},
      {shortcutMerchantSIMcardRecharge, "", UI_MSG_SIM_CARD_RECHARGE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " " + std::to_string(c.title));
    termsdk::display::reset();
    termsdk::input::setScript(uitest::keys(c.keys));
    EXPECT_EQ(c.entry(), c.result);
    const std::string title = termsdk::display::model().title;
    if (c.title < 0) {
      EXPECT_NE(title.find(message(MERCHANT_SIM_MENU_TITLE)), std::string::npos) << title;
      EXPECT_NE(rowText(2), message(UI_MSG_NOT_AVAILABLE));
    } else {
      EXPECT_NE(title.rfind(message(c.title)), std::string::npos) << title;
      EXPECT_EQ(rowText(2), message(UI_MSG_NOT_AVAILABLE));
    }
  }
}

}  // namespace
