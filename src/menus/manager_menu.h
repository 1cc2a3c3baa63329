// The manager's menu behind the manager password: the terminal identity, the service switches,
// clearing a reversal or every record, and the password resets.
#ifndef PAYTERM_MENUS_MANAGER_MENU_H
#define PAYTERM_MENUS_MANAGER_MENU_H

int managerMenu();

// Item 1: merchant number, terminal number, merchant name and phone, then the configuration row
// saved. Nothing is kept when a dialog is cancelled or times out.
int managerMenuTerminalIdentity();
// Item 2: the ten service switches one after another, then the menus rebuilt and the switches
// shown on two summary screens.
int managerMenuMenuControlSteps();
// Item 3: the last transaction, when it still owes the host something, closed as reversed.
int managerMenuClearReversal();
// Item 4: every transaction deleted.
int managerMenuClearRecords();
// Item 5: the merchant and supervisor passwords and the support lock back to their factory values.
int managerMenuResetPassword();

#endif
