// The idle screen: its picture and texts, and the poll of reader, touch corner and keys with the
// idle timers.
#include <sdk.h>

#include <cstring>
#include <string>

#include "app/app.h"
#include "app/idle_rules.h"
#include "app/services.h"
#include "core/settings.h"
#include "core/version.h"
#include "storage/database.h"
#include "transaction/card_reader.h"
#include "record/transaction_record.h"
#include "ui/screen.h"
#include "trace/trace.h"
#include "transaction/recovery.h"


// Counted up by idleMinute and reset by wake, so it holds the whole minutes since the last card,
// touch or key.
int splashMenuInterval = 0;
int splashPictureIndex = 0;

namespace {

// Side in pixels of the square at the screen's bottom-right corner that acts as F1.
constexpr int kTouchCornerSize = 60;
constexpr int kPollKeyWaitMs = 100;
constexpr unsigned int kSecondMs = 1000;
constexpr size_t kTrack2Length = 37;
constexpr size_t kPanLength = 16;

const char* const kSplashPictures[] = {"/mtd0/res/splashC1.bmp", "/mtd0/res/splashC2.bmp",
                                       "/mtd0/res/splashC3.bmp", "/mtd0/res/splashC4.bmp"};

struct IdleKey { int key; int code; };
// Clear and Backspace both give SPLASH_CLEAR. Any other key maps to -1, which splashMenu ignores.
const IdleKey kIdleKeys[] = {
    {SDK_KEY_F1, SPLASH_F1},       {SDK_KEY_F6, SPLASH_KEY6},  {SDK_KEY_F7, SPLASH_KEY7},
    {SDK_KEY_CLEAR, SPLASH_CLEAR}, {SDK_KEY_BACKSPACE, SPLASH_CLEAR},
    {SDK_KEY_ESC, SPLASH_ESC},     {SDK_KEY_UP, SPLASH_UP},    {SDK_KEY_DOWN, SPLASH_DOWN},
};

int idleCodeOfKey(int key) {
  for (const IdleKey& k : kIdleKeys)
    if (k.key == key) return k.code;
  return -1;
}

void wake() {
  splashMenuInterval = 0;
  sdkSysBlackLightOn();
  sdkSysSetLcdContrast(4);
}

// Track 2 right-padded with '0' or cut to exactly 37 characters; the card number its first 16.
void takeCard(const char* track2) {
  // Example: a 20-character track gets 17 '0's appended and a 40-character one loses its last 3.
  // The PAN is then the first 16 characters, whatever the card's own number length.
  std::string t(track2);
  t.resize(kTrack2Length, '0');
  std::memcpy(currentTransaction.Track2, t.data(), kTrack2Length);
  currentTransaction.Track2[kTrack2Length] = '\0';
  std::memcpy(currentTransaction.PAN, t.data(), kPanLength);
  currentTransaction.PAN[kPanLength] = '\0';
}

// One idle minute has passed.
void idleMinute() {
  ++splashMenuInterval;
  IdleMinuteActions a = idleMinuteActions(splashMenuInterval, setting.StandbyTimeout, setting.TurnoffTimeout);
  if (a.dim) sdkSysSetLcdContrast(0);
  if (a.enterIdle) {
    checkLastTransactionStatus(1);
    sdkSysEnterIdle(1, 1);
  }
  // When the terminal enters idle, one recovery check has already run just before, so the loop
  // starts at 1 and the total stays recoveryRuns.
  for (int i = a.enterIdle ? 1 : 0; i < a.recoveryRuns; ++i) checkLastTransactionStatus(1);
  if (a.halt) {
    TRACE("splashMenu::turn-off time of %d minutes reached", setting.TurnoffTimeout);
    sdkSysCmd("halt", nullptr);
  }
  drawSplash();
}

}  // namespace

void drawSplash() {
  const char* picture = nullptr;
  // Only a model starting with "G3" shows the pictures, cycling through indexes 0 to 3. Other
  // models get a plain background under the bars.
  if (std::strncmp(machineModel, "G3", 2) == 0) {
    picture = kSplashPictures[splashPictureIndex];
    splashPictureIndex = (splashPictureIndex + 1) % 4;
  }
  sdkDispClearScreen();
  if (picture) sdkDispShowBmp(0, 0, 320, 240, picture);
  sdkDispSetRectColor(0, 0, screenWidth, 32, COLOR_TITLE_BAR);
  drawStatusBar(1);
  sdkDispSetFontSize(24);

  // Any language value other than 1 counts as Persian, which also moves the name to x 45.
  bool persian = setting.Language != 1;
  // English shows the Persian name when it has no English one (a logon gives only the Persian name).
  const bool noEnglishName =
      std::string(config.MerchantNameEn, strnlen(config.MerchantNameEn, sizeof config.MerchantNameEn))
          .find_first_not_of(' ') == std::string::npos;
  const char* name = persian || noEnglishName ? config.MerchantName : config.MerchantNameEn;
  int x = persian ? 45 : 2;
  SplashNameLines lines = splitSplashName(name);
  // When splitSplashName needs two rows for the name, the version is drawn at the top row instead
  // of mid-screen.
  if (!lines.twoLines) {
    sdkDispDrawText(x, screenHeight - 35, name);
    sdkDispSetFontSize(12);
    sdkDispDrawText(40, 120, appVersionId);
  } else {
    std::string full(name);
    sdkDispDrawText(x, screenHeight - 45, full.substr(0, lines.firstLength).c_str());
    sdkDispDrawText(x, screenHeight - 25, full.substr(lines.secondStart).c_str());
    sdkDispSetFontSize(12);
    sdkDispDrawText(20, 2, appVersionId);
  }
  sdkDispSetFontSize(24);
  sdkDispBrushScreen();
}

int splashMenu() {
  // The reader opens before the idle screen shows: a card swiped once the screen is up is read,
  // one swiped while a service or a menu ran is refused.
  openMagnetCard();
  flushMagnetCard();
  drawSplash();
  sdkTsOpen();
  SdkTsRect corner = {screenWidth - kTouchCornerSize, screenHeight - kTouchCornerSize, screenWidth - 1,
                      screenHeight - 1};
  sdkTsAddKeyMap(&corner, SDK_KEY_F1);
  sdkTsFlush();
  sdkKbKeyFlush();
  unsigned int secondTimer = sdkTimerGetId();
  int seconds = 0;
  int code = -1;

  while (code < 0) {
    char track2[TRACK2_BUFFER_SIZE];
    std::memset(track2, 0, sizeof track2);
    // The transaction record is cleared on each pass, so a card read fills it from empty.
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    if (readMagnetCard(track2) == CARD_READ_OK) {
      wake();
      takeCard(track2);
      code = SPLASH_CARD;
      break;
    }
    if (sdkTsGetKeyValue() == SDK_KEY_F1) {
      wake();
      code = SPLASH_F1;
      break;
    }
    sdkTsFlush();
    int key = sdkKbWaitKey(SDK_KEY_ALL_MASK, kPollKeyWaitMs);
    // A key that maps to nothing still wakes the screen and resets the idle minutes. The poll then
    // restarts without checking the second timer on that pass.
    if (key >= 1) {
      wake();
      code = idleCodeOfKey(key);
      if (code >= 0) {
        splashMenuInterval = 0;
        break;
      }
      continue;
    }
    // Seconds are counted by restarting the timer each time it expires, and the status bar is
    // redrawn once a second.
    if (sdkTimerIsEnd(secondTimer, kSecondMs)) {
      ++seconds;
      sdkDispSetFontSize(24);
      drawStatusBar(1);
      sdkDispBrushScreen();
      secondTimer = sdkTimerGetId();
    }
    if (seconds >= 60) {
      idleMinute();
      seconds = 0;
    }
  }

  // Leftover input is flushed, and the corner map, touch screen and reader are closed before the
  // caller runs the chosen action.
  sdkTsFlush();
  sdkKbKeyFlush();
  sdkTsFreeKeyMap();
  sdkTsClose();
  stopMagnetCard();
  return code;
}
