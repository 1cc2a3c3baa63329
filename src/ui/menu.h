// The menu engine and the menu tables. Every list on the terminal is shown by showMenuRows: a
// title bar and a window of six numbered rows, a highlighted cursor moved by the arrows, number
// keys and touches on the rows. Tables are built by initMenus at start-up, after a language
// change and after the service switches change; an item the settings switch off stays in its
// table, hidden, and takes no number.
#ifndef PAYTERM_UI_MENU_H
#define PAYTERM_UI_MENU_H

#define MENU_TEXT_SIZE 128          // 127 bytes of text and the terminator
#define MENU_MAX_VISIBLE 20         // visible items taken into the window
#define MENU_ROWS 6
#define MENU_IDLE_TIMEOUT_MS 30000
#define MENU_EMPTY (-110)

struct MenuItem {
  int value;                  // returned when the item is chosen
  char text[MENU_TEXT_SIZE];
  int visible;                // 1 shown, anything else hidden
};

// Shows the menu; the chosen item's value, -1 on Cancel, an unhandled key or 30 s without a key,
// MENU_EMPTY when no item is visible. selected: the 1-based position among the visible items
// to highlight first (-1 the first).
int showMenuRows(int count, MenuItem* items, int selected, int titleMessage);
int showMenu(int count, MenuItem* items, int titleMessage);
int showMenuEx(int count, MenuItem* items, int selected, int titleMessage);

// Fill an item with a UI message (current language) or a given text (cut to 127 bytes on a
// character boundary).
void setMenuItem(int value, int messageNumber, int visible, MenuItem* item);
void setMenuItemText(int value, const char* text, int visible, MenuItem* item);

// The preset amounts of a mobile charge, positions 1 to 6.
#define PRESET_AMOUNT_COUNT 6
extern MenuItem presetAmountItems[PRESET_AMOUNT_COUNT];
void setPresetAmountItem(int position, int value, int visible);

// The menu tables built by initMenus.
#define MAIN_MENU_COUNT 5
#define MERCHANT_MENU_COUNT 8
#define MERCHANT_SIM_MENU_COUNT 2
#define REPORTS_MENU_COUNT 5
#define SUPERVISOR_MENU_COUNT 6
#define SUPPORT_MENU_COUNT 8
#define MANAGER_MENU_COUNT 5
#define SHORTCUT_MENU_COUNT 6
#define CUSTOMER_MENU_COUNT 6
#define MOBILE_CHARGE_MENU_COUNT 2
#define OPERATOR_MENU_COUNT 3
#define SUBSIDY_MENU_COUNT 2
extern MenuItem mainMenuItems[MAIN_MENU_COUNT];
extern MenuItem merchantMenuItems[MERCHANT_MENU_COUNT];
extern MenuItem merchantSimMenuItems[MERCHANT_SIM_MENU_COUNT];
extern MenuItem reportsMenuItems[REPORTS_MENU_COUNT];
extern MenuItem supervisorMenuItems[SUPERVISOR_MENU_COUNT];
extern MenuItem supportMenuItems[SUPPORT_MENU_COUNT];
extern MenuItem managerMenuItems[MANAGER_MENU_COUNT];
extern MenuItem shortcutMenuItems[SHORTCUT_MENU_COUNT];
extern MenuItem customerMenuItems[CUSTOMER_MENU_COUNT];
extern MenuItem mobileChargeMenuItems[MOBILE_CHARGE_MENU_COUNT];
extern MenuItem operatorMenuItems[OPERATOR_MENU_COUNT];
extern MenuItem subsidyMenuItems[SUBSIDY_MENU_COUNT];

// Title messages of the tables.
#define MAIN_MENU_TITLE 30
#define MERCHANT_MENU_TITLE 39
#define MERCHANT_SIM_MENU_TITLE 200
#define REPORTS_MENU_TITLE 95
#define SUPERVISOR_MENU_TITLE 40
#define SUPPORT_MENU_TITLE 41
#define MANAGER_MENU_TITLE 42
#define SHORTCUT_MENU_TITLE 50
#define CUSTOMER_MENU_TITLE 36
#define MOBILE_CHARGE_MENU_TITLE 35
#define SUBSIDY_MENU_TITLE 334

// Builds every table from the messages and the settings, and the composed balance label.
void initMenus();

// The main (F1) menu of the idle screen and its dispatch: 1 merchant, 2 supervisor, 3 support,
// 4 manager, 5 turn-off.
int mainMenu();
int mainMenuAction(int choice);

#endif
