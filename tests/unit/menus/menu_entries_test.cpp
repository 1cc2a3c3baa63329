// An entry whose work is not built yet says so on the screen: it used to return to its menu
// without a word, which a person took for a key that did not work.
#include <gtest/gtest.h>

#include "../ui/ui_fixture.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"

namespace {

TEST(MenuEntries, AnEntryNotThereYetShowsNotAvailable) {
  for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
    paytest::terminalRoot();
    setting = Setting{};
    setting.Language = language;
    readUiMsgFile();
    termsdk::input::clearAll();
    termsdk::display::reset();
    EXPECT_EQ(entryNotThereYet("supportMenuSystemTime"), -1);
    EXPECT_EQ(uitest::rowText(2), uitest::message(UI_MSG_NOT_AVAILABLE)) << language;
  }
}

}  // namespace
