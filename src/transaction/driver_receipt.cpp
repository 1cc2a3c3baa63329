// The receipt sequence after an exchange: the result screen, the customer copy (asked for or
// printed at once), the status step that says the customer has the result, the merchant copy.
#include <sdk.h>

#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "print/print.h"
#include "storage/status_store.h"
#include "trace/trace.h"
#include "transaction/driver.h"
#include "ui/screen.h"

namespace {

constexpr int kCustomerCopy = 1;
constexpr int kMerchantCopy = 2;
constexpr int kReceiptWaitMs = 15000;

bool approved(const TransactionRecord& record) {
  return record.ResponseCode[0] != '\0' && std::atoi(record.ResponseCode) == 0;
}

void printCopy(const TransactionRecord& record, int receiptKind, int copy) {
  int result = printTransactionTicket(&record, receiptKind, copy);
  TRACE("printTransactionTicket kind[%d] copy[%d] result[%d]", receiptKind, copy, result);
}

}  // namespace

bool customerCopyAsks(const TransactionRecord& record, int supervisorCustomerReceit) {
  if (supervisorCustomerReceit == 1) return false;
  long long price = std::strtoll(record.Price, nullptr, 10);
  bool voucher = std::strncmp(record.ProcessCode, PROCESS_CODE_VOUCHER, sizeof record.ProcessCode) == 0;
  return (price <= CUSTOMER_RECIET_THRESHOLD && !voucher) || !approved(record);
}

bool merchantCopyDue(const TransactionRecord& record, int supportMerchantReceit) {
  return supportMerchantReceit == 1 && approved(record) &&
         std::strncmp(record.ProcessCode, PROCESS_CODE_PURCHASE, sizeof record.ProcessCode) == 0;
}

int managePrintReceit(TransactionRecord record, int receiptKind) {
  displayTransactionResult(record, 0);

  if (!customerCopyAsks(record, setting.SupervisorCustomerReceit) || waitForConfirm(kReceiptWaitMs) == 0) {
    printCopy(record, receiptKind, kCustomerCopy);
  } else {
    TRACE("managePrintReceit: customer copy not asked for");
  }
  // Only the "customer saw the result" step: any other status (a reversal still owed) must not be
  // moved on by printing.
  int status = currentTransaction.Status;
  int result = 0;
  if (status == TS_REQUEST_SUCCEED || status == TS_REQUEST_FAILED) {
    // Not stored, the row still says "not printed": no advice may follow, recovery prints again.
    if (!stepResultToPrinted()) result = RESULT_NOT_STORED;
  } else {
    TRACE("managePrintReceit: Status[%d] left as it is", status);
  }

  if (merchantCopyDue(record, setting.SupportMerchantReceit)) {
    bool print = setting.SupportMerchantAutoPrint == 1;
    if (!print) {
      sdkDispClearScreen();
      showTitle(UI_MSG_PURCHASE, 0);
      drawKeyHintBar(KEY_HINT_PRINT_CANCEL);
      showMessageRow(UI_MSG_PRINT_MERCHANT_COPY, 2, SDK_DISP_CENTER, 0);
      print = waitForConfirm(kReceiptWaitMs) == 0;
    }
    if (print) printCopy(record, receiptKind, kMerchantCopy);
  }
  return result;
}

int managePrintReceit(int receiptKind) { return managePrintReceit(currentTransaction, receiptKind); }
