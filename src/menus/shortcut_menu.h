// The shortcut menu of the idle screen's F7 key: a few staff actions without a password.
#ifndef PAYTERM_MENUS_SHORTCUT_MENU_H
#define PAYTERM_MENUS_SHORTCUT_MENU_H

// Shows the shortcut table once and runs the chosen entry; its result, or the menu's when
// cancelled.
int shortcutMenu();

// Item 1, shortcutSupervisorTMSconnect, is the parameter download's own (tms/tms.h).
int shortcutMerchantRollRequest();
int shortcutMerchantSIMcardBalance();
int shortcutMerchantSIMcardRecharge();
int shortcutSupervisorLogon();   // the supervisor menu's bank logon (menus/supervisor_menu.cpp)
int shortcutChangeConnectionType();

#endif
