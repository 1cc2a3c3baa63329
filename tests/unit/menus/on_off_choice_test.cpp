// The on/off choice the staff menus share: "off" first and "on" second, the current state marked
// and preselected, the answer the new state.
#include <gtest/gtest.h>

#include <sdk.h>

#include <string>

#include "../ui/ui_fixture.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"

namespace {

using uitest::message;

class OnOffChoice : public uitest::UiTest {};

bool shown(const std::string& text) {
  for (const auto& item : termsdk::display::model().items)
    if (item.text.size() >= text.size() && item.text.compare(item.text.size() - text.size(), text.size(), text) == 0)
      return true;
  return false;
}

TEST_F(OnOffChoice, MarksTheCurrentStateAndAnswersTheNewOne) {
  const struct {
    int current;
    const char* keys;
    int result;
  } cases[] = {
      {0, "E", 0},  {1, "E", 1},   // Enter keeps the state: the cursor starts on it
      {0, "2", 1},  {1, "1", 0},
      {1, "DE", 0}, {0, "C", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " " + c.keys);
    termsdk::display::reset();
    termsdk::input::setScript(uitest::keys(c.keys));
    EXPECT_EQ(chooseOnOff(UI_MSG_LANGUAGE, c.current), c.result);
    EXPECT_EQ(shown(message(UI_MSG_OFF) + " * "), c.current == 0);
    EXPECT_EQ(shown(message(UI_MSG_ON) + "  *  "), c.current == 1);
  }
}

}  // namespace
