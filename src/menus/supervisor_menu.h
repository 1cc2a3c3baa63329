// The supervisor's menu behind the supervisor password, and the logon entries of the supervisor
// and shortcut menus.
#ifndef PAYTERM_MENUS_SUPERVISOR_MENU_H
#define PAYTERM_MENUS_SUPERVISOR_MENU_H

int supervisorMenu();
// Item 1: title 65, message 204, then the logon with the host.
int supervisorMenuBankLogon();
// Item 3: the on/off choice of the customer copy (RECEIT SupervisorCustomerReceit). Returns the
// new state, or a negative result on cancel or a failed write.
int supervisorMenuCustomerReceipt();
// The shortcut menu's logon (item 5): the same logon.
int shortcutSupervisorLogon();

#endif
