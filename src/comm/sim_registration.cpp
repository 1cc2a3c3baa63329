// The SIM card binding: the operator table, whether the link may be used with the SIM inserted,
// and the registration.
#include "comm/sim_registration.h"

#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "comm/comm.h"
#include "core/management_servers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "ui/screen.h"
#include "trace/trace.h"

// Filled by getOperatorType and readCurrentSimCardId, and compared against the binding in
// checkSimCardRegistration.
char currentSimCardId[SIM_ID_SIZE];
int currentSimCardIdLen;

namespace {

// How long the SDK may take to read the SIM identifier and IMSI during an operator lookup.
constexpr int kReadWaitMs = 10000;
// The shorter read allowed when checking the registration finds no identifier yet.
constexpr int kCheckReadWaitMs = 8000;
constexpr int kNoticeMs = 1500;
// How long the registered identifier stays on screen after a successful registration.
constexpr int kDoneWaitMs = 30000;
// Marks rows whose result is computed from the IMSI rather than taken from the table.
constexpr int kImsiLength = 0;   // the result is the IMSI's length

// Mobile operators by the two digits after the country code of the IMSI.
struct OperatorRow {
  const char* digits;
  int nameMessage;     // UI message of the name, or 0 for the literal name
  const char* name;
  const char* apn;
  // Returned by getOperatorType for this row, unless it equals kImsiLength.
  int result;
};
// Searched in order, and the first row whose digits match wins.
const OperatorRow kOperators[] = {
    {"11", 75, "", "mcinet", 1},        {"35", 76, "", "mtnirancell", 2},   {"20", 77, "", "rightel", 3},
    {"32", 0, "Taliya", "", 4},         {"12", 0, "Avacell", "", kImsiLength}, {"14", 0, "TKC", "", kImsiLength},
    {"19", 0, "MTCE", "", kImsiLength}, {"70", 0, "TCI", "", kImsiLength},  {"93", 0, "Iraphon", "", kImsiLength},
};

// Every reading of currentSimCardId also says how many of its characters count.
void countIdentifier() {
  // Counts at most SIM_ID_SIZE - 1 characters and caps the count at SIM_ID_COUNTED: a 20-character
  // identifier counts as 19.
  size_t n = strnlen(currentSimCardId, SIM_ID_SIZE - 1);
  currentSimCardIdLen = n > SIM_ID_COUNTED ? SIM_ID_COUNTED : static_cast<int>(n);
}

void trimInPlace(char* text, size_t size) {
  // Only spaces are trimmed: "  ab " becomes "ab". memmove is used because source and destination
  // overlap.
  size_t n = strnlen(text, size - 1);
  size_t first = 0;
  while (first < n && text[first] == ' ') ++first;
  while (n > first && text[n - 1] == ' ') --n;
  std::memmove(text, text + first, n - first);
  text[n - first] = '\0';
}

}  // namespace

int getOperatorType(char* simId, char* imsi, char* operatorName, char* apnName) {
  if (!simId || !imsi || !operatorName || !apnName) return -1;
  // Every output is emptied first, so any early return leaves them empty.
  simId[0] = imsi[0] = operatorName[0] = apnName[0] = '\0';
  // This read's result is only traced; the IMSI read below decides the result.
  int r = sdkCommGetSimID(simId, kReadWaitMs);
  TRACE("sim_card_id[%s]result[%d]\r\n", simId, r);
  // The count is kept only when the global identifier itself was written.
  if (simId == currentSimCardId) countIdentifier();
  r = sdkCommGetSimIMSI(imsi, kReadWaitMs);
  TRACE("IMSI:[%s]result:[%d]\r\n", imsi, r);
  // A non-positive IMSI result is returned as is, including 0.
  if (r <= 0) return r;
  const int length = static_cast<int>(strnlen(imsi, SIM_IMSI_SIZE - 1));
  // The IMSI needs at least three country-code digits and the two operator digits compared below.
  if (length < 5) return -1;
  for (const OperatorRow& row : kOperators) {
    if (std::strncmp(imsi + 3, row.digits, 2) != 0) continue;
    if (row.nameMessage) {
      char name[MESSAGE_TEXT_SIZE];
      getUiMessage(row.nameMessage, name);
      // The text is truncated to SIM_OPERATOR_NAME_SIZE, so operatorName must hold that many
      // bytes.
      std::snprintf(operatorName, SIM_OPERATOR_NAME_SIZE, "%s", name);
    } else {
      std::snprintf(operatorName, SIM_OPERATOR_NAME_SIZE, "%s", row.name);
    }
    std::snprintf(apnName, SIM_APN_SIZE, "%s", row.apn);
    TRACE("opName[%s]*************************************************\r\n\r\n", operatorName);
    // Example: an IMSI whose fourth and fifth characters are "35" gives 2, and a 15-character IMSI
    // matching "70" gives 15.
    return row.result == kImsiLength ? length : row.result;
  }
  TRACE("opName[%s]*************************************************\r\n\r\n", operatorName);
  // For an unknown operator, the name and APN stay empty.
  return -1;
}

int getOperatorType() {
  char imsi[SIM_IMSI_SIZE], name[SIM_OPERATOR_NAME_SIZE];
  static_assert(sizeof setting.Operator >= SIM_APN_SIZE, "the APN fits setting.Operator");
  return getOperatorType(currentSimCardId, imsi, name, setting.Operator);
}

int readCurrentSimCardId(int timeoutMs) {
  currentSimCardId[0] = '\0';
  int r = sdkCommGetSimID(currentSimCardId, timeoutMs);
  // A failed read leaves the identifier empty, whatever the SDK wrote into it.
  if (r <= 0) currentSimCardId[0] = '\0';
  countIdentifier();
  return r;
}

int checkSimCardRegistration() {
  // Only a GPRS link with registration enabled is checked; every other case may connect.
  if (setting.HostConnectionType != LINK_GPRS || setting.SupportSimCardRegister != 1) {
    TRACE("checkSimCardRegistration: not asked (link[%d] register[%d]) SimCardId[%s] currentSimCardId[%s]",
          setting.HostConnectionType, setting.SupportSimCardRegister, setting.SimCardId, currentSimCardId);
    return 0;
  }
  if (setting.SimCardId[0] == '\0') {
    TRACE("checkSimCardRegistration: no SIM registered SimCardId[%s] currentSimCardId[%s]", setting.SimCardId,
          currentSimCardId);
    return SIM_NOT_REGISTERED;
  }
  // The identifier is read from the SIM only when none is held yet; an identifier already held is
  // reused.
  if (currentSimCardId[0] == '\0') {
    readCurrentSimCardId(kCheckReadWaitMs);
    if (currentSimCardId[0] == '\0') {
      TRACE("checkSimCardRegistration: no SIM identifier SimCardId[%s] currentSimCardId[%s]", setting.SimCardId,
            currentSimCardId);
      return SIM_NO_IDENTIFIER;
    }
    // The card just read is compared like any other: reading it is no licence to use it.
  }
  // Trimming changes setting.SimCardId in memory as well as the copy being compared.
  trimInPlace(setting.SimCardId, sizeof setting.SimCardId);
  trimInPlace(currentSimCardId, sizeof currentSimCardId);
  countIdentifier();
  // The first 19 characters decide; a shorter identifier must match to its end.
  if (std::strncmp(setting.SimCardId, currentSimCardId, SIM_ID_COUNTED) != 0) {
    TRACE("checkSimCardRegistration: another SIM SimCardId[%s] currentSimCardId[%s]", setting.SimCardId,
          currentSimCardId);
    return SIM_OTHER_CARD;
  }
  TRACE("checkSimCardRegistration: registered SIM SimCardId[%s] currentSimCardId[%s]", setting.SimCardId,
        currentSimCardId);
  return 0;
}

int supportMenuRegisterSimCard() {
  // A non-GPRS link returns 0 at once, without drawing anything.
  if (setting.HostConnectionType != LINK_GPRS) return 0;
  sdkDispClearScreen();
  showTitle(UI_MSG_SIM_REGISTRATION, 0);
  showMessageRow(UI_MSG_PLEASE_WAIT_LINK, 1, SDK_DISP_CENTER, 0);
  // The SIM is read only after the GPRS link record is configured; if that fails, the failure
  // notice is shown with -1.
  int result = gprsSetup();
  if (result == 1) {
    // A failure keeps the binding there was: it is only replaced by a card that was read.
    char registered[sizeof setting.SimCardId];
    // A copy of the current binding, restored below if registration fails.
    std::memcpy(registered, setting.SimCardId, sizeof registered);
    // Both identifiers are cleared, so only a card read now can fill them.
    currentSimCardId[0] = '\0';
    setting.SimCardId[0] = '\0';
    char imsi[SIM_IMSI_SIZE], name[SIM_OPERATOR_NAME_SIZE];
    result = getOperatorType(currentSimCardId, imsi, name, setting.Operator);
    // The APN that getOperatorType stored in setting.Operator is written whatever the result, even
    // when empty.
    addIniKeyValue(FILE_SETTING, "GPRS", "Operator", setting.Operator);
    // An operator read from the IMSI is no identifier: binding an empty one refuses every connect.
    if (result > 0 && currentSimCardId[0] == '\0') {
      TRACE("supportMenuRegisterSimCard: IMSI read[%d] but no SIM identifier", result);
      result = SIM_NO_IDENTIFIER;
    }
    if (result > 0) {
      countIdentifier();
      // Only the counted characters, at most 19, are bound.
      std::snprintf(setting.SimCardId, sizeof setting.SimCardId, "%.*s", currentSimCardIdLen, currentSimCardId);
      int bound = addIniKeyValue(FILE_SETTING, "GPRS", "SimCardId", setting.SimCardId);
      // A failed write of the binding turns the registration into a failure, and the old binding
      // is restored.
      if (bound < 0) result = bound;
    }
    if (result <= 0) std::memcpy(setting.SimCardId, registered, sizeof registered);
    if (result > 0) {
      // The function returns this write's result; the link kind is saved as the text "0".
      int written = addIniKeyValue(FILE_SETTING, "MISC", "HostConnectionType", "0");
      setting.HostConnectionType = LINK_GPRS;
      managementFollowsLink(LINK_GPRS);
      char label[MESSAGE_TEXT_SIZE];
      getUiMessage(UI_MSG_SIM_CARD_ID, label);
      showLabelValue(label, setting.SimCardId, 2, 0);
      showMessageRow(UI_MSG_SUCCESSFUL, 4, SDK_DISP_CENTER, kDoneWaitMs);
      // Settings are reloaded from the file after the success notice.
      readSettingFile();
      TRACE("supportMenuRegisterSimCard: registered[%s] operator[%d]", setting.SimCardId, result);
      return written;
    }
    // An IMSI read that returned 0 is reported as -1, so 0 keeps meaning "not GPRS".
    if (result == 0) result = -1;
  }
  showMessageRow(UI_MSG_FAILED, 2, SDK_DISP_CENTER, kNoticeMs);
  TRACE("supportMenuRegisterSimCard: failed[%d]", result);
  return result;
}
