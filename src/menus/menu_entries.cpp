/*
 * Holds the helpers the staff menus share. chooseMarked builds up to six items from message
 * numbers, appends a mark to the current one and preselects it. chooseOnOff turns its 1-based
 * result into a 0/1 state. runMenuEntry finds a table entry by a linear scan on its item value,
 * then runs and traces it.
 */
#include "menus/menu_entries.h"

#include <sdk.h>

#include <cstring>

#include "core/ui_message_ids.h"

#include "trace/trace.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {
constexpr int kMaxChoices = 6;
}

int chooseMarked(int titleMessage, const int* messages, int count, int current) {
  // A count outside 1-6 would overflow the fixed items array, so it returns -1 before any screen
  // is shown.
  if (count < 1 || count > kMaxChoices) return -1;
  MenuItem items[kMaxChoices];
  for (int i = 0; i < count; ++i) {
    setMenuItem(i + 1, messages[i], 1, &items[i]);
    if (i == current) {
      const char* mark = i == 0 ? " * " : "  *  ";
      // The mark is appended only if the text, the mark and the NUL fit the item's buffer;
      // otherwise the item shows unmarked.
      if (std::strlen(items[i].text) + std::strlen(mark) < sizeof items[i].text) std::strcat(items[i].text, mark);
    }
  }
  // A current outside 0..count-1 passes -1, so no item is preselected.
  return showMenuEx(count, items, current >= 0 && current < count ? current + 1 : -1, titleMessage);
}

int chooseOnOff(int titleMessage, int current) {
  static const int kOnOff[] = {UI_MSG_OFF, UI_MSG_ON};
  const int choice = chooseMarked(titleMessage, kOnOff, 2, current != 0 ? 1 : 0);
  // Item 1 ("off") gives 0 and item 2 ("on") gives 1; negative menu results pass through
  // unchanged.
  return choice < 0 ? choice : choice - 1;
}

void menuNotice(int message, int waitMs) {
  TRACE("notice [%d]", message);
  clearRows();
  showMessageRow(message, 2, SDK_DISP_CENTER, waitMs);
}

const MenuEntry* findMenuEntry(const MenuEntry* entries, size_t count, int choice) {
  for (size_t i = 0; i < count; ++i)
    if (entries[i].value == choice) return &entries[i];
  return nullptr;
}

int runMenuEntry(const char* menu, const MenuEntry* entries, size_t count, int choice) {
  const MenuEntry* e = findMenuEntry(entries, count, choice);
  if (!e) return 0;
  const int result = e->run();
  TRACE("%s entry %d %s[%d]", menu, choice, e->name, result);
  return result;
}
