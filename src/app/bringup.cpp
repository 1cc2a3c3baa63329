// Bring-up: everything the terminal does once per power-on before the idle screen.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "core/messages.h"
#include "app/services.h"
#include "core/settings.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "ui/screen.h"
#include "trace/trace.h"


char machineModel[64];
int imageInitResult = -1;

namespace {

constexpr int kMaxTransactions = 10000;
constexpr int kTmsFileMaxBytes = 2048;
constexpr const char* kRequiredModel = "G3";

void messageOnRow(int number, int row) { showMessageRow(number, row, SDK_DISP_CENTER, 0); }

// The model check: a terminal that is not a G3 shows why until ESC, then powers off.
void refuseForeignModel() {
  if (std::strcmp(machineModel, kRequiredModel) == 0) return;
  TRACE("loadDevice::wrong model[%s]", machineModel);
  showTitle(324, 0);
  int key;
  do {
    messageOnRow(315, 2);
    messageOnRow(308, 3);
    key = waitForKey(10000);
  } while (key != SDK_KEY_ESC);
  sdkSysCmd("halt", nullptr);
  sdkDispClearRow(3);
  messageOnRow(255, 2);
  waitForKey(10000);
}

// A parameter file left by the management client: applied, deleted, and followed by a reboot.
void applyPendingParameterFile() {
  char path[128];
  sdkSysGetCurAppDir(path);
  std::strncat(path, "TmsDownAppParam", sizeof path - std::strlen(path) - 1);
  if (!sdkAccessFile(path)) {
    TRACE("loadDevice::no parameter file [%s]", path);
    return;
  }
  showTitleText("TMS", 0);
  showTextRow("Extract TMS parameters ... ", 2, SDK_DISP_CENTER, 0);
  unsigned char data[kTmsFileMaxBytes];
  int length = sizeof data;
  int r = sdkReadFile(path, data, 0, &length);
  if (r != SDK_FILE_OK) length = 0;
  if (length <= 0) {
    sdkDelFile(path);
    TRACE("loadDevice::empty parameter file deleted");
    return;
  }
  int parsed = ParseTmsParam(data, length);
  sdkDelFile(path);
  TRACE("loadDevice::ParseTmsParam[%d] on %d bytes; rebooting", parsed, length);
  messageOnRow(254, 2);
  sdkmSleep(2000);
  sdkSysCmd("reboot", nullptr);
}

}  // namespace

void multiLangInit(int mode) {
  int rowHeight = 30;
  if (mode != 8) {
    mode = 7;
    rowHeight = 34;
  }
  sdkSysMultiSetLineMode(mode, 7, rowHeight, 0);
  sdkSysMultiLangInit(2, mode);
  screenRowHeight = rowHeight;
}

int sdkReadPosSerialNo(char* out) { return sdkReadPosSn(out); }

int dbRemoveExtraTransactions() {
  int count = getTransactionCount();
  if (count <= setting.MaxTransactions) return 0;
  int extra = count - setting.MaxTransactions;
  TRACE("dbRemoveExtraTransactions::count[%d] max[%d] removing[%d]", count, setting.MaxTransactions, extra);
  // The old rows go in one commit: a power cut in the middle only means pruning again next start.
  int batch = sdkDbBeginBatch();
  for (int i = 0; i < extra; ++i) deleteFirstTransaction();
  if (batch == SDK_DB_OK) sdkDbEndBatch();
  return extra;
}

int loadDevice() {
  // 1. Self test screen.
  sdkDispSetFontSize(24);
  sdkDispSetFontColor(sdkSysGetColorValue(0));
  sdkDispSetBackColor(sdkSysGetColorValue(7));
  sdkDispClearScreen();
  showTitle(254, 0);
  showTextRow("Self Test ...", 1, SDK_DISP_CENTER, 2000);

  // 2-4. The device.
  std::memset(machineModel, 0, sizeof machineModel);
  sdkSysGetMachineModel(machineModel);
  multiLangInit(7);
  sdkDispGetScreenPixel(&screenWidth, &screenHeight);
  screenLettersPerRow = sdkSysGetMaxLetterPerLine();
  TRACE("loadDevice::volume[%d]", sdkSysSetVolume(SDK_SYS_TO_PINPAD, 6));

  // 5-7. Texts, database, settings, printer.
  readRcMsgFile();
  readUiMsgFile();
  loadDb(0);
  readConfig();
  setting.HostConnectionType = 0;
  readSettingFile();
  readTmsSettingFile();
  printerInit(&setting);

  // 8-9. Fixed values written back at every start.
  setting.MaxTransactions = kMaxTransactions;
  char text[32];
  std::snprintf(text, sizeof text, "%d", kMaxTransactions);
  addIniKeyValue(FILE_SETTING, "DATABASE", "MaxTransactions", text);
  char serial[64] = {0};
  if (sdkReadPosSerialNo(serial) == SDK_OK) std::memcpy(setting.SerialNo, serial, sizeof setting.SerialNo);
  setting.SerialNo[sizeof setting.SerialNo - 1] = '\0';
  addIniKeyValue(FILE_SETTING, "MISC", "SerialNo", setting.SerialNo);

  // 10-11. Menus.
  initMenus();
  showTextRow("Self Test Succeed.", 4, SDK_DISP_CENTER, 500);
  sdkDispClearScreen();
  showTitle(15, 0);
  messageOnRow(64, 3);

  // 12. Default keys.
  writeStartupDefaultKeys();

  // 13. Model check.
  messageOnRow(318, 3);
  refuseForeignModel();

  // 14. Link.
  messageOnRow(319, 3);
  showTitle(15, 0);
  messageOnRow(16, 6);
  imageInitResult = sdk3rdImageInit();
  animationHandle = imageInitResult;
  startAnimation(-1);
  TRACE("loadDevice::connectionSetup[%d]", connectionSetup(1));
  stopAnimation();

  // 15. A pending parameter file.
  showTitle(257, 0);
  messageOnRow(330, 3);
  applyPendingParameterFile();

  // 16-18. Recovery and pruning.
  clearRowRange(1, 6);
  messageOnRow(316, 3);
  connectionWanted = 1;
  int recovery = checkLastTransactionStatus(1);
  showTitle(257, 0);
  messageOnRow(316, 1);
  messageOnRow(317, 2);
  dbRemoveExtraTransactions();
  splashPictureIndex = 0;
  return recovery;
}
