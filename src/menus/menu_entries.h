// Pieces the staff menus share: the marked choice, the notice row, and the trace of an entry
// whose work is not built yet.
#ifndef PAYTERM_MENUS_MENU_ENTRIES_H
#define PAYTERM_MENUS_MENU_ENTRIES_H

// A list of messages under a title with the current one marked (" * " on the first row, "  *  "
// on the others, as the settings screens mark a state) and preselected. current is 0-based.
// Returns the chosen item's value (1-based) or a negative result of the menu.
int chooseMarked(int titleMessage, const int* messages, int count, int current);
// The on/off choice: "off" (item 1) and "on" (item 2) under the title, the current state marked.
// current is 0 (off) or 1 (on). Returns the new state (0 or 1) or a negative result of the menu.
int chooseOnOff(int titleMessage, int current);
// Clears the rows and shows a message on row 2 for waitMs (a key ends it early).
void menuNotice(int message, int waitMs);
// Traces that an entry is not there yet and returns -1.
int entryNotThereYet(const char* entry);

#endif
