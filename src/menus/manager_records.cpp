// The manager's record clean-ups: closing the last transaction's owed reversal without sending it,
// and deleting every transaction once the host is owed nothing. Both ask for Enter first and touch
// nothing otherwise.
#include <sdk.h>

#include <cstdlib>
#include <cstring>

#include "core/incomplete_transaction.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/manager_menu.h"
#include "menus/menu_entries.h"
#include "record/money_standing.h"
#include "storage/database.h"
#include "trace/trace.h"
#include "transaction/recovery.h"
#include "ui/screen.h"

namespace {

constexpr int kConfirmMs = 30000;
constexpr int kNoticeMs = 1500;
constexpr int kRefusedMs = 3000;

void confirmScreen(int title, int message) {
  sdkDispClearScreen();
  showTitle(title, 0);
  drawKeyHintBar();
  if (message >= 0) showMessageRow(message, 2, SDK_DISP_CENTER, 0);
}

void showRecordRow(int labelMessage, const char* value, int row) {
  char label[MESSAGE_TEXT_SIZE] = {0};
  getUiMessage(labelMessage, label);
  char shown[2 * AMOUNT_TEXT_SIZE + 1] = {0};
  localizeDigits(value, shown);
  showLabelValue(label, shown, row, 0);
}

}  // namespace

// Only a row that owes a reversal is closed here: an approved row (30, 31) owes an advice, and
// marking it reversed would leave the customer charged with a receipt saying otherwise.
int managerMenuClearReversal() {
  const bool found = getLastTransaction() == SDK_DB_OK;
  const int status = found ? currentTransaction.Status : TS_START;
  if (!found || !owesReversal(currentTransaction)) {
    TRACE("managerMenuClearReversal: nothing owed (found[%d] status[%d])", found, status);
    sdkDispClearScreen();
    showTitle(UI_MSG_CLEAR_REVERSAL, 0);
    menuNotice(UI_MSG_NO_TRANSACTION, kNoticeMs);
    return -1;
  }
  confirmScreen(UI_MSG_CLEAR_REVERSAL, -1);
  char amount[AMOUNT_TEXT_SIZE] = {0};
  formatAmountWithSeparators(std::strtoll(currentTransaction.Price, nullptr, 10), amount);
  showRecordRow(UI_MSG_TRACE_NO, currentTransaction.StanNo, 2);
  showRecordRow(UI_MSG_AMOUNT, amount, 3);
  if (waitForConfirm(kConfirmMs) != 0) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  // The mark goes first: a power cut between the two writes leaves the row owing, which the idle
  // recovery still settles, rather than a mark that no row explains.
  const IncompleteTransactionState mark = static_cast<IncompleteTransactionState>(setting.IncompleteTransaction);
  setIncompleteTransaction(INCOMPLETE_NONE);
  currentTransaction.Status = TS_REQUEST_REVERSE_FINALIZED;
  const int stored = updateTransaction();
  TRACE("managerMenuClearReversal: status %d -> %d stored[%d]", status, currentTransaction.Status, stored);
  if (stored != SDK_DB_OK) {
    setIncompleteTransaction(mark);
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return -1;
  }
  menuNotice(UI_MSG_SUCCESSFUL, kNoticeMs);
  return 0;
}

int managerMenuClearRecords() {
  confirmScreen(UI_MSG_CLEAR_RECORDS, UI_MSG_CONFIRM_DELETE_ALL);
  if (waitForConfirm(kConfirmMs) != 0) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  // A row that still owes the host an advice or a reversal is settled first: deleted unsent, the
  // host would keep a charge no row on the terminal explains.
  menuNotice(UI_MSG_PLEASE_WAIT_LINK, 0);
  if (!settleBeforeDeletingRows("managerMenuClearRecords")) {
    TRACE("managerMenuClearRecords: a transaction is still owed; nothing deleted");
    menuNotice(UI_MSG_PREVIOUS_NOT_SETTLED, kRefusedMs);
    return -1;
  }
  // With no row left nothing is owed, so the status bar's mark goes, and first: a power cut before
  // the delete leaves rows that the idle recovery still settles, never a mark without a row.
  const IncompleteTransactionState mark = static_cast<IncompleteTransactionState>(setting.IncompleteTransaction);
  setIncompleteTransaction(INCOMPLETE_NONE);
  const int deleted = deleteAllTransactions();
  TRACE("managerMenuClearRecords: deleteAllTransactions[%d]", deleted);
  if (deleted != 1) {
    setIncompleteTransaction(mark);
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return -1;
  }
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  menuNotice(UI_MSG_SUCCESSFUL, kNoticeMs);
  return 0;
}
