// Bring-up: everything the terminal does once per power-on before the idle screen.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "app/services.h"
#include "comm/comm.h"
#include "print/print.h"
#include "core/settings.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "ui/screen.h"
#include "trace/trace.h"
#include "transaction/recovery.h"
#include "tms/tms.h"


char machineModel[64];
int imageInitResult = -1;

namespace {

constexpr int kMaxTransactions = 10000;
// Rows removed per commit by the start-up pruning: large enough that syncs do not dominate, small
// enough that a cut costs little.
constexpr int kPruneBatchRows = 1000;
constexpr const char* kRequiredModel = "G3";
constexpr int kStartupFaultShownMs = 5000;

void messageOnRow(int number, int row) { showMessageRow(number, row, SDK_DISP_CENTER, 0); }

// A fault of the terminal's own storage found at start-up stays on the screen long enough to be
// read (and until a key), then start-up goes on (a swipe says it again).
void showStartupFault(int message, int detail) {
  sdkDispClearScreen();
  showTitle(UI_MSG_TERMINAL_SETUP, 0);
  messageOnRow(message, 2);
  if (detail) messageOnRow(detail, 3);
  TRACE("loadDevice::storage fault shown [%d][%d]", message, detail);
  sdkSysBeep(1);
  waitForKey(kStartupFaultShownMs);
  sdkDispClearScreen();
}

// The model check: a terminal that is not a G3 shows why until ESC, then powers off.
void refuseForeignModel() {
  if (std::strcmp(machineModel, kRequiredModel) == 0) return;
  TRACE("loadDevice::wrong model[%s]", machineModel);
  showTitle(UI_MSG_DEVICE_MODEL_ERROR, 0);
  int key;
  do {
    messageOnRow(UI_MSG_WRONG_DEVICE_MODEL, 2);
    messageOnRow(UI_MSG_CANCEL_TO_TURN_OFF, 3);
    key = waitForKey(10000);
  } while (key != SDK_KEY_ESC);
  sdkSysCmd("halt", nullptr);
  sdkDispClearRow(3);
  messageOnRow(UI_MSG_TURNING_OFF, 2);
  waitForKey(10000);
}

}  // namespace


int sdkReadPosSerialNo(char* out) { return sdkReadPosSn(out); }

int dbRemoveExtraTransactions() {
  int count = getTransactionCount();
  if (count <= setting.MaxTransactions) return 0;
  int extra = count - setting.MaxTransactions;
  TRACE("dbRemoveExtraTransactions::count[%d] max[%d] removing[%d]", count, setting.MaxTransactions, extra);
  // The oldest rows go in batches of bounded size, each one commit: a power cut loses at most the
  // batch in work, and the next start goes on from there.
  int removed = 0;
  while (removed < extra) {
    int batchRows = extra - removed < kPruneBatchRows ? extra - removed : kPruneBatchRows;
    bool batch = sdkDbBeginBatch() == SDK_DB_OK;
    int done = 0;
    while (done < batchRows && deleteFirstTransaction() == 1) ++done;
    if (batch && sdkDbEndBatch() != SDK_DB_OK) {
      TRACE("dbRemoveExtraTransactions::batch of %d not committed; %d removed", done, removed);
      return removed;
    }
    removed += done;
    if (done < batchRows) {
      TRACE("dbRemoveExtraTransactions::stopped after %d of %d", removed, extra);
      return removed;
    }
  }
  return removed;
}

int loadDevice() {
  // 1. Self test screen.
  sdkDispSetFontSize(24);
  sdkDispSetFontColor(sdkSysGetColorValue(0));
  sdkDispSetBackColor(sdkSysGetColorValue(7));
  sdkDispClearScreen();
  showTitle(UI_MSG_RESTARTING, 0);
  showTextRow("Self Test ...", 1, SDK_DISP_CENTER, 2000);

  // 2-4. The device.
  std::memset(machineModel, 0, sizeof machineModel);
  sdkSysGetMachineModel(machineModel);
  multiLangInit(7);
  sdkDispGetScreenPixel(&screenWidth, &screenHeight);
  screenLettersPerRow = sdkSysGetMaxLetterPerLine();
  TRACE("loadDevice::volume[%d]", sdkSysSetVolume(SDK_SYS_TO_PINPAD, 6));

  // 5-7. Texts, database, settings, printer.
  // A failure here does not stop the terminal (it comes up with empty tables or cleared
  // settings, as it would on a first start), but the trace says which step failed.
  readRcMsgFile();
  readUiMsgFile();
  int result = loadDb(0);
  if (result != SDK_DB_OK) TRACE("loadDevice::loadDb failed[%d]", result);
  result = readConfig();
  if (result != SDK_DB_OK) TRACE("loadDevice::readConfig failed[%d] (no configuration row yet?)", result);
  // readSettingFile clears the whole record first, so this has no effect today. It stays so that
  // the link is GPRS (0) before the file is read even if the read ever keeps fields it misses.
  setting.HostConnectionType = 0;
  result = readSettingFile();
  if (result == SETTING_FILE_RESTORED) {
    showStartupFault(UI_MSG_SETTINGS_DAMAGED, UI_MSG_FACTORY_SETTINGS_RESTORED);
  } else if (result != SDK_OK) {
    TRACE("loadDevice::readSettingFile failed[%d]; settings stay cleared", result);
  }
  // Said once the settings are read, in the terminal's own language.
  if (!isDatabaseUsable()) showStartupFault(UI_MSG_DATABASE_UNUSABLE, 0);
  readTmsSettingFile();
  printerInit(&setting);

  // 8-9. Fixed values written back at every start.
  setting.MaxTransactions = kMaxTransactions;
  char text[32];
  std::snprintf(text, sizeof text, "%d", kMaxTransactions);
  result = addIniKeyValue(FILE_SETTING, "DATABASE", "MaxTransactions", text);
  if (result < 0) TRACE("loadDevice::MaxTransactions not saved[%d]", result);
  char serial[64] = {0};
  if (sdkReadPosSerialNo(serial) == SDK_OK) std::memcpy(setting.SerialNo, serial, sizeof setting.SerialNo);
  setting.SerialNo[sizeof setting.SerialNo - 1] = '\0';
  result = addIniKeyValue(FILE_SETTING, "MISC", "SerialNo", setting.SerialNo);
  if (result < 0) TRACE("loadDevice::SerialNo not saved[%d]", result);

  // 10-11. Menus.
  initMenus();
  showTextRow("Self Test Succeed.", 4, SDK_DISP_CENTER, 500);
  sdkDispClearScreen();
  showTitle(UI_MSG_STARTING_UP, 0);
  messageOnRow(UI_MSG_LOADING_KEYS, 3);

  // 12. Default keys.
  writeStartupDefaultKeys();

  // 13. Model check.
  messageOnRow(UI_MSG_CHECKING_DEVICE_MODEL, 3);
  refuseForeignModel();

  // 14. Link.
  messageOnRow(UI_MSG_SETTING_UP_CONNECTION, 3);
  showTitle(UI_MSG_STARTING_UP, 0);
  messageOnRow(UI_MSG_PLEASE_WAIT, 6);
  imageInitResult = sdk3rdImageInit();
  animationHandle = imageInitResult;
  startAnimation(-1);
  TRACE("loadDevice::connectionSetup[%d]", connectionSetup(1));
  stopAnimation();

  // 15. A pending parameter file.
  showTitle(UI_MSG_TERMINAL_SETUP, 0);
  messageOnRow(UI_MSG_CHECKING_PARAMETERS, 3);
  // A parameter file left by the management client: applied, deleted, and followed by a reboot;
  // an empty one is only deleted.
  applyTmsParamFile(false);

  // 16-18. Recovery and pruning.
  clearRowRange(1, 6);
  messageOnRow(UI_MSG_CHECKING_TRANSACTION, 3);
  connectionWanted = 1;
  int recovery = checkLastTransactionStatus(1);
  showTitle(UI_MSG_TERMINAL_SETUP, 0);
  messageOnRow(UI_MSG_CHECKING_TRANSACTION, 1);
  messageOnRow(UI_MSG_DONE, 2);
  dbRemoveExtraTransactions();
  splashPictureIndex = 0;
  return recovery;
}
