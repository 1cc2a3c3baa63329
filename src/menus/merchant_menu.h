// The merchant's menu (F1, 1) behind the merchant password, its reports menu and the information
// tickets; and the terminal-information screen of the idle CLEAR key.
#ifndef PAYTERM_MENUS_MERCHANT_MENU_H
#define PAYTERM_MENUS_MERCHANT_MENU_H

// The guard, then the table until it is left; the guard's refusal or the menu's negative result.
int merchantMenu();
// Item 1, merchantSendSettlementReverse, is recovery's (transaction/recovery.h); item 4 is the
// shortcut menu's roll request and item 8 the password change (security/passwords.h).
// Item 2: Persian or English, written to setting.ini; the menus and the printer fonts follow.
int merchantChangeLanguage();
// Item 3: the reports menu until it is left.
int merchantReports();
// Item 5 (never shown): the SIM balance or recharge, which this terminal does not offer.
int merchantSIMcard();
// Item 6: the list of the two time-outs, and each of them; 0 when written, negative on cancel.
int merchantTimeouts();
int merchantStandbyTimeout();
int merchantTurnoffTimeout();
// Item 7: the software or the hardware ticket.
int merchantPOSinfo();

// The reports menu's entries. Each returns 0 or more when it printed or showed what was asked,
// -2 for a transaction not found, and another negative value on cancel or failure.
int merchantReportMenuLastTransaction();
int merchantReportMenuAnyTransaction();
int merchantReportMenuDateTimeBased();
int merchantReportMenuDailyTransaction();
int merchantReportMenuWebTransaction();
// The address the web-report QR code carries.
#define WEB_REPORT_ADDRESS_PREFIX "https://reports.example/merchant/"

// The terminal-information screen: six rows, a second page with the SIM card, and the access code
// that prints the configuration ticket.
int clearMenu();

#endif
