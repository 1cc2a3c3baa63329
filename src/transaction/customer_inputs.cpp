// The customer's inputs of the services, apart from the PIN (the driver asks for it).
#include "transaction/customer_inputs.h"

#include <sdk.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "iso8583/text_helpers.h"
#include "transaction/bill_info.h"
#include "transaction/mobile_charge.h"
#include "ui/dialogs.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

// Every dialog in this file reads its digits on row 4, under the prompt rows.
constexpr int kInputRow = 4;
// The shortest bill or payment identifier that getNumbers accepts; shorter input is not returned
// as a result.
constexpr int kBillIdMinDigits = 5;

// Fetches the numbered message into a local buffer and returns it as a std::string, so that texts
// can be joined with + into one row.
std::string uiText(int number) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(number, text);
  return text;
}

// One identifier of a bill: leading zeros kept while typed, dropped from the result.
int askBillIdentifier(int promptMessage, char* out) {
  clearRowRange(1, 5);
  showMessageRow(promptMessage, 1, SDK_DISP_CENTER, 0);
  // Typed digits show at size 32; size 24 is restored before the result is checked, so a cancelled
  // dialog also leaves the normal font.
  sdkDispSetFontSize(32);
  char typed[BILL_ID_MAX_LENGTH + 1] = "";
  int r = getNumbers(kInputRow, kBillIdMinDigits, BILL_ID_MAX_LENGTH, CUSTOMER_INPUT_WAIT_MS, typed, 1);
  sdkDispSetFontSize(24);
  // Any failure of getNumbers (cancel or timeout) becomes -1, and out is left unwritten.
  if (r != 0) return -1;
  // out receives the identifier without its leading zeros, for example a typed 0012345 gives
  // 12345; out must hold BILL_ID_MAX_LENGTH + 1 bytes.
  removeLeadingZeros(typed, out, BILL_ID_MAX_LENGTH + 1);
  return 0;
}

}  // namespace

int askPurchaseAmount(int titleMessage, char* amount) {
  showTitle(titleMessage, 0);
  sdkDispSetFontSize(24);
  std::string prompt = uiText(UI_MSG_ENTER_AMOUNT) + "-" + uiText(UI_MSG_RIAL);
  showTextRow(prompt.c_str(), 1, SDK_DISP_CENTER, 0);
  sdkDispSetFontSize(32);
  int r;
  do {
    // Emptied on each pass, so a repeated prompt after a zero amount starts blank.
    amount[0] = '\0';
    r = getPrice(kInputRow, 1, PURCHASE_AMOUNT_MAX_DIGITS, CUSTOMER_INPUT_WAIT_MS, amount);
  } while (r == -2);   // a zero amount is never taken
  sdkDispSetFontSize(24);
  TRACE("askPurchaseAmount::amount[%s] result[%d]", r == 0 ? amount : "", r);
  return r == 0 ? 0 : -1;
}

void showAmountRow(const char* amount, int row) {
  clearRowRange(1, 4);
  char grouped[AMOUNT_TEXT_SIZE];
  // strtoll turns the digit string into a number, for example 20000, which is then grouped with
  // separators before its digits are localized.
  formatAmountWithSeparators(std::strtoll(amount, nullptr, 10), grouped);
  char shown[2 * AMOUNT_TEXT_SIZE];
  localizeDigits(grouped, shown);
  std::string text = std::string(shown) + " " + uiText(UI_MSG_RIAL);
  showTextRow(text.c_str(), row, SDK_DISP_CENTER, 0);
}

int askPurchaseId(char* id) {
  showMessageRow(UI_MSG_PAYMENT_ID, 1, SDK_DISP_CENTER, 0);
  id[0] = '\0';
  int r = getNumbers(kInputRow, 1, PURCHASE_ID_MAX_DIGITS, CUSTOMER_INPUT_WAIT_MS, id, 0);
  TRACE("askPurchaseId::id[%s] result[%d]", r == 0 ? id : "", r);
  return r == 0 ? 0 : -1;
}

int askBillIdentifiers(char* billId, char* paymentId) {
  if (askBillIdentifier(UI_MSG_BILL_ID, billId) != 0) return -1;
  // Asked only after the bill identifier is taken; cancelling here still leaves billId filled.
  if (askBillIdentifier(UI_MSG_BILL_PAYMENT_ID, paymentId) != 0) return -1;
  TRACE("askBillIdentifiers::BillId[%s] PaymentId[%s]", billId, paymentId);
  return 0;
}

int askPhoneNumber(int titleMessage, char* phone) {
  for (;;) {
    showTitle(titleMessage, 0);
    showMessageRow(UI_MSG_MOBILE_NUMBER, 2, SDK_DISP_CENTER, 0);
    phone[0] = '\0';
    // The minimum and the maximum are both PHONE_NUMBER_LENGTH, so only a number of full length is
    // returned.
    int r = getNumbers(kInputRow, PHONE_NUMBER_LENGTH, PHONE_NUMBER_LENGTH, CUSTOMER_INPUT_WAIT_MS, phone, 1);
    if (r != 0) return -1;
    if (isMobileNumber(phone)) return 0;
    // No operator sells a charge for it: say so and ask again.
    TRACE("askPhoneNumber::[%s] is not a mobile number", phone);
    // After the beep the loop redraws the title and prompt and clears phone; only a cancel or a
    // timeout leaves the loop.
    sdkSysBeep(1);
  }
}

int askTopupConfirmation() {
  // Unlike the other inputs, a refusal or timeout gives -2 here, not -1.
  return waitForConfirm(CUSTOMER_INPUT_WAIT_MS) == 0 ? 0 : -2;
}
