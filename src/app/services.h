// Services of other subsystems that start-up and the idle screen call, each implemented by its
// subsystem.
#ifndef PAYTERM_APP_SERVICES_H
#define PAYTERM_APP_SERVICES_H

#include "ui/menu.h"

#include "menus/manager_menu.h"
#include "menus/merchant_menu.h"

// Menus: the menu engine, its tables and the main menu (ui/menu.h); the merchant menu and the
// terminal-information screen (menus/merchant_menu.h); the manager menu (menus/manager_menu.h).

#endif
