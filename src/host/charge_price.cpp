// Amount and product code of a mobile charge, from the amount menu's choice and the operator.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "host/bounded_text.h"
#include "host/private_data.h"
#include "record/transaction_record.h"

namespace {

// Amount menu rows 1 to 6, in rials.
const long kChargeAmounts[] = {10000, 20000, 50000, 100000, 200000, 500000};

// Top-up product code of each operator.
struct TopupCode {
  int32_t companyId;
  const char* voucherCode;
};
const TopupCode kTopupCodes[] = {{9920, "9921"}, {9935, "9937"}, {9912, "9914"}};

}  // namespace

int setPriceTELM(int kind, int choice) {
  long amount = 0;
  if (choice >= 1 && choice <= static_cast<int>(sizeof kChargeAmounts / sizeof kChargeAmounts[0]))
    amount = kChargeAmounts[choice - 1];
  std::memset(currentTransaction.Price, 0, sizeof currentTransaction.Price);
  std::snprintf(currentTransaction.Price, sizeof currentTransaction.Price, "%ld", amount);

  if (kind == 1) {
    std::snprintf(currentTransaction.voucherCode, sizeof currentTransaction.voucherCode, "%d",
                  static_cast<int>(currentTransaction.companyId));
  } else if (kind == 2) {
    for (const auto& code : kTopupCodes)
      if (code.companyId == currentTransaction.companyId)
        host::copyText(currentTransaction.voucherCode, sizeof currentTransaction.voucherCode,
                       code.voucherCode);
  }
  return 0;
}
