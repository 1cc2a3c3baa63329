// The merchant's menu (F1, 1) behind the merchant password, its reports menu and the information
// tickets; and the terminal-information screen of the idle CLEAR key.
#ifndef PAYTERM_MENUS_MERCHANT_MENU_H
#define PAYTERM_MENUS_MERCHANT_MENU_H

// The guard, then the table until it is left; the guard's refusal or the menu's negative result.
int merchantMenu();
// Item 3: the reports menu until it is left.
int merchantReports();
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
