// Purchase, and purchase with a payment identifier.
#include "transaction/customer.h"

#include <sdk.h>

#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "iso8583/text_helpers.h"
#include "record/transaction_record.h"
#include "transaction/customer_inputs.h"
#include "transaction/driver.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

constexpr int kPurchaseTitle = 3;
constexpr int kPinMessage = 52;
constexpr int kPurchaseIdMessage = 206;
constexpr int kLinkErrorMessage = 17;
constexpr int kPinBlockMessage = 280;
constexpr int kPurchaseFailureMs = 4500;
constexpr int kFailureMs = 1500;
constexpr int kPriceDigits = 12;

void setPrice(const char* amount) {
  char price[kPriceDigits + 1];
  padLeft(amount, static_cast<int>(std::strlen(amount)), kPriceDigits, price, '0');
  setField(currentTransaction.Price, price);
}

// The PIN prompt under the amount (in a smaller font in English, where the text is longer).
void showPinPrompt(int row) {
  if (setting.Language == LANGUAGE_ENGLISH) sdkDispSetFontSize(16);
  showMessageRow(kPinMessage, row, SDK_DISP_CENTER, 0);
  sdkDispSetFontSize(24);
}

}  // namespace

int customerPurchase() {
  char amount[PURCHASE_AMOUNT_MAX_DIGITS + 1];
  if (askPurchaseAmount(kPurchaseTitle, amount) != 0) return -1;
  showAmountRow(amount, 1);
  showPinPrompt(3);
  setPrice(amount);
  int pin = getPinDialog(0);
  if (pin != 1) return customerPinRefused(pin);
  int r = doTransaction(TT_PURCHASE);
  return customerCompleteTransaction(r, RECEIPT_PURCHASE, r == RESULT_PIN_FAILED ? kPinBlockMessage : kLinkErrorMessage,
                                     kPurchaseFailureMs);
}

int customerPurchaseId() {
  char amount[PURCHASE_AMOUNT_MAX_DIGITS + 1];
  if (askPurchaseAmount(kPurchaseTitle, amount) != 0) return -1;
  char id[PURCHASE_ID_MAX_DIGITS + 1];
  if (askPurchaseId(id) != 0) return -1;
  setField(currentTransaction.PurchaseId, id);
  showAmountRow(amount, 1);
  char label[MESSAGE_TEXT_SIZE];
  getUiMessage(kPurchaseIdMessage, label);
  std::string idRow = std::string(label) + " : " + id;
  showTextRow(idRow.c_str(), 2, SDK_DISP_CENTER, 0);
  showPinPrompt(3);
  setPrice(amount);
  int pin = getPinDialog(4);
  if (pin != 1) return customerPinRefused(pin);
  int r = doTransaction(TT_PURCHASE_ID);
  return customerCompleteTransaction(r, RECEIPT_PURCHASE, kLinkErrorMessage, kFailureMs);
}
