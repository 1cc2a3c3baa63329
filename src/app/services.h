// Services of other subsystems that start-up and the idle screen call. Each is implemented by its
// subsystem; those not built yet answer from pending_services.cpp, which traces that the service
// is not there yet. A subsystem that lands its implementation deletes the entry there.
#ifndef PAYTERM_APP_SERVICES_H
#define PAYTERM_APP_SERVICES_H

#include "ui/menu.h"

#include "menus/merchant_menu.h"

// Menus (the menu engine, its tables and the main menu: ui/menu.h; the merchant menu and the
// terminal-information screen: menus/merchant_menu.h).
int managerMenu();

#endif
