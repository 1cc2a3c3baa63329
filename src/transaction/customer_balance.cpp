// Balance inquiry: the fee shown first, the PIN, the answer on screen and, on ENTER, its receipt.
// Nothing is stored and no advice follows.
#include "transaction/customer.h"

#include <sdk.h>

#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "print/print.h"
#include "record/transaction_record.h"
#include "transaction/driver.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

// How long the connection error stays on screen before returning.
constexpr int kFailureMs = 1500;
constexpr int kResultWaitMs = 15000;
// The displayTransactionResult key that asks for a receipt; any other key, or no key within 15 s,
// prints none.
constexpr int kEnterOnResult = 0;

std::string uiText(int number) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(number, text);
  return text;
}

}  // namespace

int customerBalance() {
  sdkDispClearScreen();
  sdkDispSetFontSize(24);
  showTitle(UI_MSG_BALANCE_INQUIRY, 0);
  char fee[AMOUNT_TEXT_SIZE];
  formatAmountWithSeparators(setting.BalanceWage, fee);
  char shownFee[2 * AMOUNT_TEXT_SIZE];
  localizeDigits(fee, shownFee);
  std::string feeRow = uiText(UI_MSG_FEE) + " " + shownFee + " " + uiText(UI_MSG_RIAL);
  showTextRow(feeRow.c_str(), 1, SDK_DISP_CENTER, 0);
  showMessageRow(UI_MSG_ENTER_PIN, 3, SDK_DISP_CENTER, 0);
  int pin = getPinDialog(0);
  // Any result other than 1 means no PIN; customerPinRefused shows the cancel message and returns
  // the dialog's result.
  if (pin != 1) return customerPinRefused(pin);
  int r = doTransaction(TT_BALANCE);
  // Results at or below RESULT_NO_LINK are link failures: no result screen and no receipt, only
  // the error message.
  if (r <= RESULT_NO_LINK) {
    clearRows();
    showMessageRow(UI_MSG_CONNECTION_ERROR, 2, SDK_DISP_CENTER, 0);
    sdkmSleep(kFailureMs);
    return r;
  }
  int key = displayTransactionResult(kResultWaitMs);
  TRACE("customerBalance::result[%d] key[%d]", r, key);
  if (key == kEnterOnResult) printTransactionTicket(&currentTransaction, RECEIPT_BALANCE, PRINT_COPY_CUSTOMER);
  return r;
}
