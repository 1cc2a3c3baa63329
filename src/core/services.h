// Services of other subsystems that start-up and the idle screen call. Each is implemented by its
// subsystem; those not built yet answer from pending_services.cpp, which traces that the service
// is not there yet. A subsystem that lands its implementation deletes the entry there.
#ifndef PAYTERM_CORE_SERVICES_H
#define PAYTERM_CORE_SERVICES_H

struct Setting;

// Terminal-parameter download.
int readTmsSettingFile();
int ParseTmsParam(const unsigned char* data, int length);
// Printing.
int printerInit(Setting* settings);
// Menus.
void initMenus();
int mainMenu();
int customerMenu();
int shortcutMenu();
int clearMenu();
// Host link.
int connectionSetup(int gprsFirst);
// Recovery of the last transaction.
int checkLastTransactionStatus(int connect);

#endif
