// The main menu of the idle screen (F1 or the touch corner): the four staff menus and turn-off.
#include <sdk.h>

#include "app/app.h"
#include "app/services.h"
#include "menus/supervisor_menu.h"
#include "menus/support_menu.h"
#include "ui/menu.h"
#include "trace/trace.h"


int mainMenu() {
  int choice = showMenu(MAIN_MENU_COUNT, mainMenuItems, MAIN_MENU_TITLE);
  TRACE("mainMenu choice[%d]", choice);
  if (choice < 0) return choice;
  return mainMenuAction(choice);
}

int mainMenuAction(int choice) {
  struct Action {
    int choice;
    int (*run)();
    const char* name;
  };
  static const Action kActions[] = {
      {1, merchantMenu, "merchantMenu"}, {2, supervisorMenu, "supervisorMenu"}, {3, supportMenu, "supportMenu"},
      {4, managerMenu, "managerMenu"},   {5, turnoffMenu, "turnoffMenu"},
  };
  for (const Action& a : kActions) {
    if (a.choice != choice) continue;
    int result = a.run();
    TRACE("mainMenuAction[%d]::%s[%d]", choice, a.name, result);
    return result;
  }
  return 0;
}
