// The terminal check, as a table: each row is one check, the levels it runs at and the refusal it
// gives. The rows run in order and the first that fails refuses with its screen; an earlier row
// may leave what a later one reads (the SIM's identifier, then its registration).
#include "transaction/terminal_check.h"

#include <sdk.h>

#include <cstring>

#include "comm/comm.h"
#include "comm/sim_registration.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "print/print.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "trace/trace.h"
#include "transaction/recovery.h"
#include "ui/screen.h"

namespace {

constexpr int kNoticeMs = 1500;
constexpr int kSimIdWaitMs = 8000;
constexpr int kSimIdCounted = 19;
constexpr int kBatteryLow = -1;  // battery states as the status bar last read them
constexpr int kBatteryFailing = -2;
constexpr int kNoScreen = -1;

// One check run: its level, and what a row learns for the rows after it.
struct Run {
  int level;
  int simRegistration;
};

// The refusal's screen: a title (or the rows cleared) and a message on row 2, left for a key or
// for the notice time, or paused on whatever key.
enum class Wait { FOR_KEY, PAUSE };
struct Refusal {
  int result;
  int title;    // kNoScreen: the rows are cleared instead, where clearRows is set
  bool clearRows;
  int message;  // kNoScreen: the check has shown its own screen
  Wait wait;
};

struct Check {
  bool (*runsAt)(const Run&);
  bool (*passes)(Run&);
  Refusal refusal;
};

bool always(const Run&) { return true; }
bool onGprs(const Run&) { return setting.HostConnectionType == LINK_GPRS; }
bool unlessUnconfiguredAllowed(const Run& run) { return run.level >= 0; }
bool upToLevel1(const Run& run) { return run.level == 0 || run.level > 1; }
bool upToLevel2(const Run& run) { return run.level == 0 || run.level > 2; }
bool upToLevel3(const Run& run) { return run.level == 0 || run.level > 3; }

// Without a usable database nothing could be stored: say so, not that the terminal is unset.
bool databaseUsable(Run&) {
  if (isDatabaseUsable()) return true;
  TRACE("isPOSstateOK: the database cannot be used");
  return false;
}

bool keysUsable(Run&) { return checkForceLogon() == 0; }

bool simIdentifierRead(Run&) {
  int simStatus = sdkSimGetStatus();
  char simId[64] = {0};
  int read = sdkCommGetSimID(simId, kSimIdWaitMs);
  TRACE("isPOSstateOK: sim status[%d] id read[%d]", simStatus, read);
  if (read <= 0 || simId[0] == '\0') return false;
  size_t counted = std::strlen(simId);
  if (counted > static_cast<size_t>(kSimIdCounted)) counted = kSimIdCounted;
  std::memset(currentSimCardId, 0, sizeof currentSimCardId);
  std::memcpy(currentSimCardId, simId, counted);
  currentSimCardIdLen = static_cast<int>(counted);
  return true;
}

// The registration is asked once; the row after this one reads its answer.
bool simIdentifierKnown(Run& run) {
  run.simRegistration = checkSimCardRegistration();
  return run.simRegistration != SIM_NO_IDENTIFIER;
}

bool simRegistered(Run& run) { return run.simRegistration == 0; }

bool configured(Run&) { return isConfigDone(); }

// Recovery results after which a customer may still come in, and why. Any other result (a link
// that did not come up, a step that could not be stored, a host code below these) keeps the
// customer menu shut while the row is due.
struct AdmittingResult {
  int result;
  const char* reason;
};
const AdmittingResult kAdmitting[] = {
    {0, "handled on the terminal"},
    {2, "call the card issuer: the host has settled the follow-up"},
    {9, "request in progress: the host already holds the follow-up"},
    {25, "record not found: the host holds nothing to settle"},
    {34, "suspected fraud: the host keeps the card's case itself"},
};
// From here up: the host's codes that settle the follow-up without a "00", and
// RECOVERY_NOTHING_TO_DO; its busy and retry codes leave the row due, which nothingOwed checks
// first.
constexpr int kFirstHostBusyCode = 80;

bool nothingOwed(Run&) {
  int r = checkLastTransactionStatus(1);
  // A host that put the follow-up off ("busy", "try later") leaves the row due. The next customer's
  // row would become the last one and recovery, which looks at the last row only, would never send
  // the owed message: the hold would stay at the host with nothing on the terminal to settle it.
  // So a row still due keeps the customer menu shut, whatever the host answered.
  if (lastRowStanding() == LastRowStanding::Owes) {
    TRACE("isPOSstateOK: recovery[%d] left the last row due", r);
    return false;
  }
  if (r >= kFirstHostBusyCode) return true;
  for (const AdmittingResult& a : kAdmitting) {
    if (a.result != r) continue;
    TRACE("isPOSstateOK: recovery[%d] admits the customer (%s)", r, a.reason);
    return true;
  }
  TRACE("isPOSstateOK: recovery[%d] blocks the customer menu", r);
  return false;
}

// The printer check shows its own screen.
bool printerReady(Run&) { return isPrinterOk() == 0; }

bool powered(Run&) {
  if (sdkSysIsExPower() == 1) return true;
  int battery = sdkSysGetBatteryStateAndControl();
  return battery != kBatteryLow && battery != kBatteryFailing;
}

const Check kChecks[] = {
    {always, databaseUsable,
     {POS_DATABASE_UNUSABLE, kNoScreen, true, UI_MSG_DATABASE_UNUSABLE, Wait::FOR_KEY}},
    {always, keysUsable, {POS_KEYS_NEED_LOGON, kNoScreen, true, UI_MSG_LOGON_REQUIRED, Wait::PAUSE}},
    {onGprs, simIdentifierRead, {POS_NO_SIM_ID, kNoScreen, false, UI_MSG_NO_SIM_CARD, Wait::PAUSE}},
    {onGprs, simIdentifierKnown, {POS_SIM_ID_UNREADABLE, UI_MSG_SIM_CARD, false, UI_MSG_NO_SIM_CARD, Wait::PAUSE}},
    {onGprs, simRegistered, {POS_SIM_REFUSED, UI_MSG_SIM_CARD, false, UI_MSG_SIM_NOT_REGISTERED, Wait::PAUSE}},
    {unlessUnconfiguredAllowed, configured,
     {POS_NOT_CONFIGURED, UI_MSG_SUPPORT_CONFIGURATION, false, UI_MSG_TERMINAL_NOT_SET_UP, Wait::FOR_KEY}},
    {upToLevel1, nothingOwed,
     {POS_EXCHANGE_DUE, UI_MSG_SETTLE_PENDING, false, UI_MSG_PREVIOUS_NOT_SETTLED, Wait::FOR_KEY}},
    {upToLevel2, printerReady, {POS_PRINTER_NOT_READY, kNoScreen, false, kNoScreen, Wait::FOR_KEY}},
    {upToLevel3, powered, {POS_BATTERY_LOW, UI_MSG_BATTERY, false, UI_MSG_BATTERY_TOO_LOW, Wait::FOR_KEY}},
};

void show(const Refusal& refusal) {
  if (refusal.message == kNoScreen) return;
  if (refusal.title != kNoScreen) showTitle(refusal.title, 0);
  else if (refusal.clearRows) clearRows();
  if (refusal.wait == Wait::FOR_KEY) {
    showMessageRow(refusal.message, 2, SDK_DISP_CENTER, kNoticeMs);
    return;
  }
  showMessageRow(refusal.message, 2, SDK_DISP_CENTER, 0);
  sdkmSleep(kNoticeMs);
}

}  // namespace

int isPOSstateOK(int level) {
  clearRows();
  showMessageRow(UI_MSG_PLEASE_WAIT_LINK, 2, SDK_DISP_CENTER, 0);
  Run run{level, 0};
  for (const Check& check : kChecks) {
    if (!check.runsAt(run) || check.passes(run)) continue;
    show(check.refusal);
    return check.refusal.result;
  }
  return 0;
}
