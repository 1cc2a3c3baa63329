// Purchase, and purchase with a payment identifier.
#include "transaction/customer.h"

#include <sdk.h>

#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "iso8583/text_helpers.h"
#include "record/transaction_record.h"
#include "transaction/customer_inputs.h"
#include "transaction/driver.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

// A plain purchase keeps its failure message three times longer than the other services do.
constexpr int kPurchaseFailureMs = 4500;
constexpr int kFailureMs = 1500;
constexpr int kPriceDigits = 12;

void setPrice(const char* amount) {
  char price[kPriceDigits + 1];
  // Left-pads the typed amount with zeros to 12 digits, so 20000 becomes 000000020000.
  padLeft(amount, static_cast<int>(std::strlen(amount)), kPriceDigits, price, '0');
  setField(currentTransaction.Price, price);
}

// The PIN prompt under the amount (in a smaller font in English, where the text is longer).
void showPinPrompt(int row) {
  // Size 16 is used only for English; size 24 is always restored afterwards.
  if (setting.Language == LANGUAGE_ENGLISH) sdkDispSetFontSize(16);
  showMessageRow(UI_MSG_ENTER_PIN, row, SDK_DISP_CENTER, 0);
  sdkDispSetFontSize(24);
}

}  // namespace

int customerPurchase() {
  char amount[PURCHASE_AMOUNT_MAX_DIGITS + 1];
  if (askPurchaseAmount(UI_MSG_PURCHASE, amount) != 0) return -1;
  showAmountRow(amount, 1);
  showPinPrompt(3);
  setPrice(amount);
  // Row 0 puts the PIN dialog on row 4, under the prompt on row 3.
  int pin = getPinDialog(0);
  if (pin != 1) return customerPinRefused(pin);
  int r = doTransaction(TT_PURCHASE);
  // Only a plain purchase shows the PIN error when the PIN block failed; every other failure shows
  // the connection error.
  return customerCompleteTransaction(r, RECEIPT_PURCHASE, r == RESULT_PIN_FAILED ? UI_MSG_PIN_ERROR : UI_MSG_CONNECTION_ERROR,
                                     kPurchaseFailureMs);
}

int customerPurchaseId() {
  char amount[PURCHASE_AMOUNT_MAX_DIGITS + 1];
  if (askPurchaseAmount(UI_MSG_PURCHASE, amount) != 0) return -1;
  char id[PURCHASE_ID_MAX_DIGITS + 1];
  // Asked only after a valid amount; cancelling either dialog returns -1 with nothing sent.
  if (askPurchaseId(id) != 0) return -1;
  setField(currentTransaction.PurchaseId, id);
  showAmountRow(amount, 1);
  char label[MESSAGE_TEXT_SIZE];
  getUiMessage(UI_MSG_PAYMENT_ID, label);
  std::string idRow = std::string(label) + " : " + id;
  showTextRow(idRow.c_str(), 2, SDK_DISP_CENTER, 0);
  showPinPrompt(3);
  // The padded price is stored before doTransaction builds the request from the record.
  setPrice(amount);
  int pin = getPinDialog(4);
  if (pin != 1) return customerPinRefused(pin);
  int r = doTransaction(TT_PURCHASE_ID);
  return customerCompleteTransaction(r, RECEIPT_PURCHASE, UI_MSG_CONNECTION_ERROR, kFailureMs);
}
