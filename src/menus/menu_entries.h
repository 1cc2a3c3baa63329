// Pieces the staff menus share: the marked and on/off choices and the notice row.
#ifndef PAYTERM_MENUS_MENU_ENTRIES_H
#define PAYTERM_MENUS_MENU_ENTRIES_H

#include <cstddef>

// One entry of a staff menu's table: the item value that runs it and the name its trace gives.
struct MenuEntry {
  int value;
  int (*run)();
  const char* name;
};
// The entry of `choice` in a table, or null.
const MenuEntry* findMenuEntry(const MenuEntry* entries, size_t count, int choice);
// Runs the entry of `choice` and traces "<menu> entry <choice> <name>[<result>]"; its result, or 0
// when the table has no such entry.
int runMenuEntry(const char* menu, const MenuEntry* entries, size_t count, int choice);
template <size_t N>
int runMenuEntry(const char* menu, const MenuEntry (&entries)[N], int choice) {
  return runMenuEntry(menu, entries, N, choice);
}

// A list of messages under a title with the current one marked (" * " on the first row, "  *  "
// on the others, as the settings screens mark a state) and preselected. current is 0-based.
// Returns the chosen item's value (1-based) or a negative result of the menu.
int chooseMarked(int titleMessage, const int* messages, int count, int current);
// The on/off choice: "off" (item 1) and "on" (item 2) under the title, the current state marked.
// current is 0 (off) or 1 (on). Returns the new state (0 or 1) or a negative result of the menu.
int chooseOnOff(int titleMessage, int current);
// Clears the rows and shows a message on row 2 for waitMs (a key ends it early); the message is
// traced, so that a notice gone in a moment can still be told.
void menuNotice(int message, int waitMs);

#endif
