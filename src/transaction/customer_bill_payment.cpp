// Bill payment: the two identifiers, checked here before anything is sent, then the PIN.
#include "transaction/customer.h"

#include <sdk.h>

#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "iso8583/text_helpers.h"
#include "record/transaction_record.h"
#include "transaction/bill_info.h"
#include "transaction/customer_inputs.h"
#include "transaction/driver.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

constexpr int kMessageMs = 1500;
// Price is stored as 12 digits, left-padded with '0'.
constexpr int kPriceDigits = 12;
constexpr int kLogoX = 126;
constexpr int kLogoY = 135;
constexpr int kLogoSize = 72;

}  // namespace

int customerBillPayment() {
  showTitle(UI_MSG_BILL_PAYMENT, 0);
  sdkDispSetFontSize(24);
  char billId[BILL_ID_MAX_LENGTH + 1];
  char paymentId[BILL_ID_MAX_LENGTH + 1];
  // Any non-zero result from askBillIdentifiers counts as a cancel and ends the service with -1.
  if (askBillIdentifiers(billId, paymentId) != 0) return -1;
  // The identifiers enter the record before they are validated; nothing is sent if validation then
  // fails.
  setField(currentTransaction.BillId, billId);
  setField(currentTransaction.PaymentId, paymentId);

  char name[sizeof currentTransaction.companyName];
  char amount[BILL_AMOUNT_TEXT_SIZE];
  char logo[BILL_LOGO_PATH_SIZE];
  // Check digits and organisation are verified here, before the PIN, so an invalid bill never
  // reaches the host.
  if (getBillInfo(billId, paymentId, name, sizeof name, amount, logo) < 0) {
    clearRows();
    showMessageRow(UI_MSG_INVALID_BILL_IDS, 2, SDK_DISP_CENTER, 0);
    sdkmSleep(kMessageMs);
    return -1;
  }
  char price[kPriceDigits + 1];
  // Example: amount "123000" becomes "000000123000".
  padLeft(amount, static_cast<int>(std::strlen(amount)), kPriceDigits, price, '0');
  setField(currentTransaction.Price, price);
  setField(currentTransaction.companyName, name);

  clearRowRange(1, 5);
  showAmountRow(amount, 1);
  char label[MESSAGE_TEXT_SIZE];
  getUiMessage(UI_MSG_BILL, label);
  std::string organisation = std::string(label) + " " + name;
  showTextRow(organisation.c_str(), 2, SDK_DISP_CENTER, 0);
  // The organisation's logo (or the operator's logo for a cellphone bill) is drawn in a fixed
  // 72x72 box.
  drawBmp(kLogoX, kLogoY, kLogoSize, kLogoSize, logo);
  showMessageRow(UI_MSG_ENTER_PIN, 4, SDK_DISP_CENTER, 0);
  int pin = getPinDialog(3);
  if (pin != 1) return customerPinRefused(pin);
  int r = doTransaction(TT_BILL_PAYMENT);
  // Receipts, advice or the failure message are handled by the completion shared by all financial
  // services; its result is returned.
  return customerCompleteTransaction(r, RECEIPT_BILL_PAYMENT, UI_MSG_CONNECTION_ERROR, kMessageMs);
}
