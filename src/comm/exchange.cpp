// One request/response exchange with the host on the link, advancing the stored status of the
// transaction in work as the request leaves.
#include <sdk.h>

#include "comm/comm.h"
#include "core/ui_message_ids.h"
#include "record/transaction_record.h"
#include "storage/status_store.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {
constexpr int kAnswerWaitMs = 30000;
}  // namespace

int trxAction(const unsigned char* request, int requestLength, unsigned char* answer, int* answerLength, int mode,
              int showMsg, int titleMessage, int connect, int disconnect) {
  TRACE("remoteAction::showMsg[%d]_connect[%d]_disconnect[%d]", showMsg, connect, disconnect);
  if (answerLength) *answerLength = 0;
  if (!answer || requestLength < 0 || (!request && requestLength > 0)) return RESULT_SEND_FAILED;
  if (showMsg) {
    showTitle(titleMessage, 0);
    showMessageRow(UI_MSG_SENDING_TO_HOST, 2, SDK_DISP_CENTER, 0);
  }
  // A request leaves only once its row says so: a row left at "built" for a request that did leave
  // would never be reversed. A balance inquiry has no row (ID 0) and nothing to store.
  if (currentTransaction.Status == TS_BUILD_REQUEST && !stepBuiltToSending() && currentTransaction.ID != 0) {
    TRACE("remoteAction::the row's step to sending was not stored; nothing sent");
    return RESULT_SEND_NOT_STORED;
  }
  if (connect == 1) {
    int r = remoteConnectX();
    TRACE("remoteAction::remoteConnectX[%d]", r);
    if (r < 0) return RESULT_NO_LINK;
  }
  int sent = sdkCommSendData(request, requestLength, mode);
  TRACE("remoteAction::sdkCommSendData[%d] of %d bytes", sent, requestLength);
  if (sent != SDK_OK) return RESULT_SEND_FAILED;
  // Not stored, the row still says "being sent": recovery reverses that as it reverses "sent".
  if (currentTransaction.Status == TS_REQUEST_SEND) stepSendingToSent();
  if (showMsg) {
    showTitle(titleMessage, 0);
    showMessageRow(UI_MSG_WAITING_FOR_HOST, 2, SDK_DISP_CENTER, 0);
  }
  int received = sdkCommRecvData(answer, LINK_ANSWER_SIZE, kAnswerWaitMs, 0);
  TRACE("remoteAction::sdkCommRecvData[%d]", received);
  if (received <= 0) return RESULT_NOTHING_RECEIVED;
  if (answerLength) *answerLength = received;
  if (disconnect == 1) sdkCommDestoryLink();
  return 1;
}
