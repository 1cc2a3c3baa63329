// The support staff's menu (F1, 3) behind the support password and its lockout: the host link,
// the configuration list (terminal identity, factory reset, initial configuration with key
// injection and logon), and the entries built elsewhere.
#ifndef PAYTERM_MENUS_SUPPORT_MENU_H
#define PAYTERM_MENUS_SUPPORT_MENU_H

#include <string>

// The guard, then the table until it is left; returns the guard's refusal or the menu's negative
// result.
int supportMenu();

// Item 1: link kind, APN, server address and port, SSL, NII, then the link brought up.
int supportMenuBankCommunication();
// Item 2: the management server's addresses and ports (mnginit.ini, then mnglocal.ini).
int supportMenuTmsCommunication();
// An address as written for the management client: the leading zeros of each group removed.
std::string withoutLeadingZeros(const char* address);
// Item 3: the configuration list (title 87).
int supportMenuConfiguration();
// Item 5: the clock from the date and time dialog; 61, 62 (refused) or 60 (cancelled).
int supportMenuSystemTime();
// Item 6: the merchant copy on or off, and when on whether it prints without asking.
int supportMenuManageReceipt();
// 344: terminal and merchant numbers, GPRS address and port.
int supportTELMTotalConfiguration();
// 345: passwords, lock, host address, transactions and keys back to the factory state.
int supportTELMdefualtConfiguration();
// 346: key injection, link, logon. -1 without the terminal and merchant numbers.
int ConfigurationInitial();

#endif
