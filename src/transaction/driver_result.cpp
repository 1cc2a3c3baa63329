// The result screens: one per kind of transaction, chosen by processing code, with the beeps that
// tell approved from declined, and the PIN dialog.
#include <sdk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "record/response_code.h"
#include "security/wipe.h"
#include "trace/trace.h"
#include "transaction/driver.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace {

constexpr int kCompactLayout = 8;
constexpr int kNormalLayout = 7;
constexpr int kDetailFont = 16;
constexpr int kAmountFont = 24;
constexpr int kPinRow = 4;
constexpr int kPinLength = 4;
constexpr int kPinTimeoutMs = 30000;

enum class Screen { Purchase, Balance, Bill, Voucher, Topup };

// The screens by processing code, with their title messages (0: the record's companyName alone).
struct ScreenKind {
  const char* processCode;
  Screen screen;
  int titleMessage;
  const char* titleJoin;   // between the message and the rest of the title
  bool chime;              // the bill, voucher and top-up screens sound the SDK's tunes
};

const ScreenKind kScreens[] = {
    {PROCESS_CODE_PURCHASE, Screen::Purchase, 3, "", false},
    // The balance label already begins with the service's name ("Balance inquiry - Fee ..."):
    // it is the whole title, not a second half after that name.
    {PROCESS_CODE_BALANCE, Screen::Balance, UI_MESSAGE_COMPOSED, "", false},
    {PROCESS_CODE_BILL_PAYMENT, Screen::Bill, 34, " ", true},
    {PROCESS_CODE_VOUCHER, Screen::Voucher, 0, "", true},
    {PROCESS_CODE_TOPUP, Screen::Topup, 0, "", true},
};

const int kApprovedTune[] = {0, 18, 0};
const int kDeclinedTune[] = {1, 1, 3, 1};

std::string uiText(int number) {
  char text[MESSAGE_TEXT_SIZE] = {0};
  getUiMessage(number, text);
  return text;
}

std::string title(const ScreenKind& kind, const TransactionRecord& record) {
  switch (kind.screen) {
    case Screen::Purchase:
    case Screen::Balance: return uiText(kind.titleMessage);
    case Screen::Bill: return uiText(kind.titleMessage) + kind.titleJoin + record.companyName;
    case Screen::Voucher:
    case Screen::Topup: return record.companyName;
  }
  return "";
}

// The balance row: the ledger balance in the shape of the amount row.
void showBalanceRow(const TransactionRecord& record, int row) {
  char grouped[AMOUNT_TEXT_SIZE];
  formatAmountWithSeparators(std::strtoll(record.Balance, nullptr, 10), grouped);
  char shown[2 * AMOUNT_TEXT_SIZE + 1];
  localizeDigits(grouped, shown);
  std::string value = std::string(shown) + " " + uiText(UI_MSG_RIAL);
  showMessageJustifiedNegativeEx(uiText(UI_MSG_AMOUNT).c_str(), value.c_str(), row, 0, 0);
}

// The result rows read currentTransaction; the screen shows the record it was handed, so the
// record stands in for the one in work while the screen is drawn.
class RecordOnScreen {
 public:
  explicit RecordOnScreen(const TransactionRecord& record) : saved_(currentTransaction) { currentTransaction = record; }
  ~RecordOnScreen() {
    currentTransaction = saved_;
    security::wipe(&saved_, sizeof saved_);
  }
  RecordOnScreen(const RecordOnScreen&) = delete;
  RecordOnScreen& operator=(const RecordOnScreen&) = delete;

 private:
  TransactionRecord saved_;
};

// The last compact row that ends above the button bar at the foot of the screen.
constexpr int kLastResultRow = 5;

// Draws the detail rows; returns the first result row: one row below the details, or right under
// them when the result rows would otherwise reach the buttons.
int detailRows(const ScreenKind& kind, const TransactionRecord& record) {
  int row = 1;
  showTerminalTimeResult(row++, 0);
  if (kind.screen == Screen::Purchase && record.PurchaseId[0] != '\0') showPurchaseIdResult(row++, 0);
  showCardResult(row++, 0);
  showReferenceResult(row++, 0);
  switch (kind.screen) {
    case Screen::Bill: showBillResult(row++, 0); break;
    case Screen::Voucher: showVoucherSerialResult(row++, 0); break;
    case Screen::Topup: showPhoneNumberResult(row++, 0); break;
    case Screen::Purchase:
    case Screen::Balance: break;
  }
  const int resultRows = kind.screen == Screen::Balance ? 2 : 1;
  return std::min(row + 1, kLastResultRow - resultRows + 1);
}

}  // namespace

int displayTransactionResult(TransactionRecord record, int waitMs) {
  const ScreenKind* kind = nullptr;
  for (const ScreenKind& k : kScreens)
    if (std::strncmp(record.ProcessCode, k.processCode, sizeof record.ProcessCode) == 0) kind = &k;
  if (!kind) {
    TRACE("displayTransactionResult: no screen for ProcessCode[%.6s]", record.ProcessCode);
    return 3;
  }
  int code = std::atoi(record.ResponseCode);
  bool approved = isApprovalCode(record.ResponseCode);

  RecordOnScreen onScreen(record);
  multiLangInit(kCompactLayout);
  sdkDispClearScreen();
  showResultTitle(title(*kind, record).c_str(), approved ? 0 : 1);
  sdkDispSetFontSize(kDetailFont);
  int resultRow = detailRows(*kind, record);
  if (approved) {
    sdkDispSetFontSize(kAmountFont);
    if (kind->screen == Screen::Balance) {
      showBalanceRow(record, resultRow);
      sdkDispSetFontSize(kDetailFont);
      showAvailableAmount(resultRow + 1, 0);
    } else {
      showSucceedResultNprice(resultRow, 0);
    }
    sdkSysBeep(0);
  } else {
    char description[MESSAGE_DESCRIPTION_SIZE] = {0};
    getResponseCodeDescription(record.ResponseCode[0] ? code : -1, description);
    showMessageJustifiedNegativeEx("", description, resultRow, COLOR_HIGHLIGHT, 0);
    sdkSysBeep(1);
  }
  sdkDispSetFontSize(kAmountFont);
  sdkSysBeep(approved ? 0 : 1);
  if (kind->chime) {
    sdkSysEnableBeep(1);
    sdkSysSetVolume(1, 7);
    if (approved) {
      for (int tune : kApprovedTune) sdkSysBeep(tune);
    } else {
      for (int tune : kDeclinedTune) sdkSysBeep(tune);
    }
  }

  drawKeyHintBar(KEY_HINT_PRINT_CANCEL);
  sdkDispBrushScreen();
  int result = 0;
  if (waitMs >= 1) result = waitForConfirm(waitMs);
  multiLangInit(kNormalLayout);
  TRACE("displayTransactionResult ProcessCode[%.6s] ResponseCode[%.2s] result[%d]", record.ProcessCode,
        record.ResponseCode, result);
  return result;
}

int displayTransactionResult(int waitMs) { return displayTransactionResult(currentTransaction, waitMs); }

int getPinDialog(int row) {
  TransactionRecord& t = currentTransaction;
  security::wipe(t.PIN, sizeof t.PIN);
  char pin[kPinLength + 1] = {0};
  int length = 0;
  int result = getPass(row == 0 ? kPinRow : row, kPinLength, kPinLength, kPinTimeoutMs, pin, &length);
  if (result == 1) std::snprintf(t.PIN, sizeof t.PIN, "%s", pin);
  security::wipe(pin, sizeof pin);
  TRACE("getPinDialog PIN[****] result[%d]", result == 1 ? 1 : -2);
  return result == 1 ? 1 : -2;
}
