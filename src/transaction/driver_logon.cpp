// The logon in the foreground (new working keys from the host) and the paper-roll request.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "comm/comm.h"
#include "comm/sim_registration.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "host/host_messages.h"
#include "trace/trace.h"
#include "transaction/driver.h"
#include "print/reports.h"
#include "ui/screen.h"

namespace {

// How long each notice stays on screen, in milliseconds.
constexpr int kNoticeMs = 1500;
// The logon result stays up for six seconds, longer than the other notices.
constexpr int kLogonResultMs = 6000;
constexpr int kSimIdTimeoutMs = 8000;

// Clears the whole screen and shows the message under the SIM card title, so a SIM problem is
// never shown as a bare row.
void simNotice(int message) {
  sdkDispClearScreen();
  showTitle(UI_MSG_SIM_CARD, 0);
  showMessageRow(message, 2, SDK_DISP_CENTER, kNoticeMs);
}

}  // namespace

// Only a GPRS link checks the SIM before connecting; every other link type goes straight to the
// connection and the logon exchange.
int doLogon() {
  if (setting.HostConnectionType == LINK_GPRS) {
    // The registration check compares currentSimCardId: it must be the card inserted now, not
    // the one read at start-up, or a swapped SIM would log on.
    int read = readCurrentSimCardId(kSimIdTimeoutMs);
    // A read count of zero or below, or an empty identifier, stops here with RESULT_PIN_FAILED,
    // before registration is checked at all.
    if (read <= 0 || currentSimCardId[0] == '\0') {
      clearRows();
      showMessageRow(UI_MSG_NO_SIM_CARD, 2, SDK_DISP_CENTER, kNoticeMs);
      TRACE("doLogon: no SIM identifier [%d]", read);
      return RESULT_PIN_FAILED;
    }
    int registration = checkSimCardRegistration();
    if (registration == SIM_NO_IDENTIFIER) {
      simNotice(UI_MSG_NO_SIM_CARD);
      return SIM_NO_IDENTIFIER;
    }
    // Any nonzero registration result other than SIM_NO_IDENTIFIER counts as a refusal.
    if (registration != 0) {
      simNotice(UI_MSG_SIM_NOT_REGISTERED);
      TRACE("doLogon: SIM registration refused [%d]", registration);
      return RESULT_SIM_REFUSED;
    }
  }

  connectionWanted.store(1);
  int link = remoteConnectXSmax(UI_MSG_LOGON, UI_MSG_PLEASE_WAIT_LINK);
  // Only a refusal reported by the link ends the logon here; any other link result still goes on
  // to the exchange and the disconnect.
  if (link == RESULT_SIM_REFUSED) {
    simNotice(UI_MSG_SIM_NOT_REGISTERED);
    return link;
  }
  int result = doTransaction(TT_LOGON);
  remoteDisconnectX();
  TRACE("doLogon: link[%d] logon[%d]", link, result);

  char text[MESSAGE_DESCRIPTION_SIZE] = {0};
  if (result == 0) {
    // On success the configuration ticket is printed before the success message appears.
    printConfigTicket();
    getUiMessage(UI_MSG_SUCCESSFUL, text);
  } else {
    char description[MESSAGE_TEXT_SIZE] = {0};
    // Only codes 1 to 99 are looked up as host response texts; other codes, or a code without
    // text, fall back to the failed message. For example, 55 shows its response text then " - 55",
    // and 120 shows the failed message then " - 120".
    if (result >= 1 && result <= 99) getRcMessage(result, description);
    if (description[0] == '\0') getUiMessage(UI_MSG_FAILED, description);
    std::snprintf(text, sizeof text, "%s - %d", description, result);
    for (int i = 0; i < 3; ++i) sdkSysBeep(1);
  }
  clearRows();
  showTextRow(text, 2, SDK_DISP_CENTER, kLogonResultMs);
  return result;
}

int doRollRequest() {
  clearRows();
  unsigned char request[HOST_BUFFER_SIZE] = {0};
  unsigned char answer[HOST_BUFFER_SIZE] = {0};
  int requestLength = getRollRequestTransaction(request, sizeof request);
  int answerLength = 0;
  // Only a positive trxAction result is parsed as an answer; otherwise trxAction's own value is
  // returned, and the screen shows success for 0 alone.
  int result = trxAction(request, requestLength, answer, &answerLength, 0, 1, UI_MSG_ROLL_REQUEST, 1, 1);
  if (result > 0) result = parseRollRequestTransaction(answer, answerLength);
  TRACE("doRollRequest result[%d]", result);
  clearRows();
  showMessageRow(result == 0 ? UI_MSG_SUCCESSFUL : UI_MSG_FAILED, 2, SDK_DISP_CENTER, kNoticeMs);
  return result;
}
