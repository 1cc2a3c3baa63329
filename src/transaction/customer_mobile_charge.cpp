// Mobile charge: a direct top-up of a phone number, or a charge voucher whose PIN is printed.
#include "transaction/customer.h"

#include <sdk.h>

#include <string>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "record/transaction_record.h"
#include "transaction/customer_inputs.h"
#include "transaction/driver.h"
#include "transaction/mobile_charge.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

// How long the connection error stays on screen before a failed charge returns.
constexpr int kFailureMs = 1500;
// Top-left corner and square side, in pixels, of the operator logo drawn under the text rows.
constexpr int kLogoX = 126;
constexpr int kLogoY = 135;
constexpr int kLogoSize = 72;

std::string uiText(int number) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(number, text);
  return text;
}

// "20,000 Rial" in the digits of the language.
std::string amountText() {
  char grouped[AMOUNT_TEXT_SIZE];
  formatAmountWithSeparators(std::strtoll(currentTransaction.Price, nullptr, 10), grouped);
  char shown[2 * AMOUNT_TEXT_SIZE];
  localizeDigits(grouped, shown);
  return std::string(shown) + " " + uiText(UI_MSG_RIAL);
}

void drawLogo(int operatorRow) {
  const MobileOperator* op = mobileOperator(operatorRow);
  // A row with no operator gives null, and then no logo is drawn.
  if (op) drawBmp(kLogoX, kLogoY, kLogoSize, kLogoSize, op->logo);
}

}  // namespace

int customerMobileCharge() {
  int choice = showMenu(MOBILE_CHARGE_MENU_COUNT, mobileChargeMenuItems, MOBILE_CHARGE_MENU_TITLE);
  TRACE("customerMobileCharge::choice[%d]", choice);
  // A cancelled or timed-out menu (below 1) is returned to the customer menu unchanged.
  if (choice < 1) return choice;
  return customerMobileChargeAction(choice);
}

int customerMobileChargeAction(int choice) {
  // Choice 1 is the direct top-up (voucher 0) and choice 2 the voucher (voucher 1); any other
  // choice gives 0.
  if (choice == 1) return customerMobileChargeCommon(0, UI_MSG_DIRECT_TOPUP);
  if (choice == 2) return customerMobileChargeCommon(1, UI_MSG_CHARGE_VOUCHER);
  return 0;
}

int customerMobileChargeCommon(int voucher, int titleMessage) {
  int op = showMenu(OPERATOR_MENU_COUNT, operatorMenuItems, titleMessage);
  const MobileOperator* chosen = mobileOperator(op);
  // A negative menu result passes through; a row with no operator becomes -1.
  if (!chosen) return op < 0 ? op : -1;
  // The operator name stored here is later shown beside the product and in the top-up summary.
  setField(currentTransaction.companyName, uiText(chosen->nameMessage));
  currentTransaction.companyId = chosen->companyId;
  // Before the amount menu opens, each preset amount row is marked with whether this operator
  // offers it.
  for (int row = 1; row <= CHARGE_AMOUNT_COUNT; ++row) setPresetAmountItem(row, row, isChargeAmountOffered(op, row));
  int amountRow = showMenu(PRESET_AMOUNT_COUNT, presetAmountItems, titleMessage);
  TRACE("customerMobileChargeCommon::%s operator[%d] amount row[%d]", voucher ? "PinCharge" : "TopupCharge", op,
        amountRow);
  if (amountRow < 1) return amountRow;
  // If no price can be set for this operator and amount, the service ends with -1 before anything
  // is shown or a PIN is asked.
  if (setPriceTELM(op, amountRow, voucher) != 0) return -1;
  return voucher ? customerMobileChargeVoucher(op) : customerMobileChargeTopup(op);
}

int customerMobileChargeVoucher(int operatorRow) {
  showTitle(UI_MSG_CHARGE_VOUCHER, 0);
  showTextRow(amountText().c_str(), 1, SDK_DISP_CENTER, 0);
  std::string product = uiText(UI_MSG_CHARGE_VOUCHER) + " " + currentTransaction.companyName;
  showTextRow(product.c_str(), 2, SDK_DISP_CENTER, 0);
  drawLogo(operatorRow);
  showMessageRow(UI_MSG_ENTER_PIN, 4, SDK_DISP_CENTER, 0);
  int pin = getPinDialog(3);
  // Any result other than 1 shows the cancelled message and is returned without sending.
  if (pin != 1) return customerPinRefused(pin);
  int r = doTransaction(TT_VOUCHER);
  return customerCompleteTransaction(r, RECEIPT_VOUCHER, UI_MSG_CONNECTION_ERROR, kFailureMs);
}

int customerMobileChargeTopup(int operatorRow) {
  char phone[PHONE_NUMBER_LENGTH + 1];
  // A cancelled or timed-out phone number ends the service with -1 before the record is touched.
  if (askPhoneNumber(UI_MSG_DIRECT_TOPUP, phone) != 0) return -1;
  setField(currentTransaction.CellphonNumber, phone);
  clearRowRange(1, 4);
  std::string summary = std::string(currentTransaction.companyName) + " " + amountText();
  showTextRow(summary.c_str(), 1, SDK_DISP_CENTER, 0);
  showTextRow(phone, 2, SDK_DISP_CENTER, 0);
  showMessageRow(UI_MSG_CONFIRM_TOPUP, 3, SDK_DISP_CENTER, 0);
  drawKeyHintBar();
  drawLogo(operatorRow);
  // A refused or timed-out summary ends the service with -2 before the PIN is asked or anything is
  // sent.
  if (askTopupConfirmation() != 0) {
    TRACE("customerMobileChargeTopup::not confirmed");
    return -2;
  }
  // Clears only the confirmation prompt, so the summary and phone number stay visible above the
  // PIN prompt.
  clearRowRange(3, 3);
  showMessageRow(UI_MSG_ENTER_PIN, 4, SDK_DISP_CENTER, 0);
  int pin = getPinDialog(3);
  if (pin != 1) return customerPinRefused(pin);
  // In the driver's table TT_TOPUP is financial but owes no immediate reversal, so no reversal is
  // sent for a top-up that gets no usable answer.
  int r = doTransaction(TT_TOPUP);
  return customerCompleteTransaction(r, RECEIPT_TOPUP, UI_MSG_CONNECTION_ERROR, kFailureMs);
}
