// Program entry, the main loop and the small menus of the idle screen's keys.
#include "app/app.h"

#include <sdk.h>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "app/services.h"
#include "menus/shortcut_menu.h"
#include "core/settings.h"
#include "transaction/customer.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

constexpr int kConfirmWaitMs = 30000;

// The trace's module tags: the application's and the SDK's own.
const char kTraceTags[6][SDK_DEBUG_TAG_LEN] = {"Akt", "SDK", "DB", "PED", "COMM", "PRN"};

// A title, the OK/cancel hint and a question on row 3; true when the answer was ENTER.
bool confirmScreen(int titleMessage) {
  showTitle(titleMessage, 0);
  drawKeyHintBar();
  return showMessageRow(UI_MSG_ARE_YOU_SURE, 3, SDK_DISP_CENTER, kConfirmWaitMs) == SDK_KEY_ENTER;
}

}  // namespace

int runProgram(int argc, char** argv) {
  sdkSysLoadDll(0, 0);
  sdkExtLoadDll(0, 0);
  sdkSysLoad3rdDll(0, 0);
  // The SDK reads the command line: --help and a bad option end the program there; a terminal
  // root that cannot be taken (another terminal runs on it) is reported and ends it here.
  if (sdkSysMain(argc, argv) != SDK_OK) return 1;
  int r = sdkDebugInitalList(kTraceTags, 6, "");
  if (r != SDK_OK) sdkDebugAssert(0, "app.cpp", "sdkDebugInitalList", __LINE__);
  r = sdkDebugSetFilter("");
  if (r != SDK_OK) sdkDebugAssert(0, "app.cpp", "sdkDebugSetFilter", __LINE__);
  AppMain();
  sdkSysAppQuit();
  sdkSysUnLoad3rdDll();
  sdkExtUnLoadDll();
  sdkSysUnLoadDll();
  return 0;
}

void AppMain() {
  const unsigned char params[2] = {0, 1};
  sdkSysInitParam(params, sizeof params);
  loadDevice();
  readSubsidies();
  for (;;) {
    int code = splashMenu();
    switch (code) {
      case SPLASH_CARD: case SPLASH_F1: case SPLASH_KEY6: case SPLASH_KEY7:
      case SPLASH_CLEAR: case SPLASH_ESC: case SPLASH_UP: case SPLASH_DOWN:
        splashMenuAction(code);
        break;
      default:
        break;   // anything else shows the idle screen again
    }
  }
}

int splashMenuAction(int code) {
  struct Action { int code; int (*run)(); const char* name; };
  static const Action kActions[] = {
      {SPLASH_CARD, customerMenu, "customerMenu"}, {SPLASH_F1, mainMenu, "mainMenu"},
      {SPLASH_KEY6, reservedMenu, "reservedMenu"}, {SPLASH_KEY7, shortcutMenu, "shortcutMenu"},
      {SPLASH_CLEAR, clearMenu, "clearMenu"},      {SPLASH_ESC, cancelMenu, "cancelMenu"},
      {SPLASH_UP, upMenu, "upMenu"},               {SPLASH_DOWN, downMenu, "downMenu"},
  };
  for (const Action& a : kActions) {
    if (a.code != code) continue;
    int result = a.run();
    TRACE("splashMenuAction[%d]::%s[%d]", code, a.name, result);
    return result;
  }
  return -1;
}

int reservedMenu() {
  if (!confirmScreen(UI_MSG_RESTART_TERMINAL)) return -1;
  clearRows();
  showMessageRow(UI_MSG_RESTARTING, 3, SDK_DISP_CENTER, 0);
  sdkSysCmd("reboot", nullptr);
  return 0;
}

int turnoffMenu() {
  if (!confirmScreen(UI_MSG_TURN_OFF)) return -1;
  clearRows();
  showMessageRow(UI_MSG_TURNING_OFF, 3, SDK_DISP_CENTER, 0);
  sdkSysCmd("halt", nullptr);
  return 0;
}

int cancelMenu() {
  char model[64] = {0};
  sdkSysGetMachineModel(model);
  TRACE("cancelMenu::machine model[%s]", model);
  return 0;
}

int upMenu() { return sdkSysPlaySoundFile("/mtd0/res/beepok.wav", 4); }
int downMenu() { return sdkSysPlaySoundFile("/mtd0/res/beepfail.wav", 4); }
