// The rules of the services the host sells beyond a plain purchase: bills with check digits, mobile
// operators' vouchers and top-ups.
#ifndef ACQUIRER_SERVICES_H
#define ACQUIRER_SERVICES_H

#include <cstdint>
#include <string>

#include "config.h"

namespace acquirer {

// The check-digit test of a bill or payment identifier: weights 2, 3, 4, 5, 6, 7, 2, ... from the
// second-last digit leftwards, sum mod 11; 0 or 1 give check digit 0, otherwise 11 minus it.
bool checkDigitHolds(const std::string& digits);

struct Bill {
  int organisation = -1;  // the bill identifier's second-last digit
  std::int64_t amount = 0;
};
// The three tests the terminal makes too, and the amount the payment identifier carries. False with
// the reason for identifiers that fail.
bool readBill(const std::string& billId, const std::string& paymentId, Bill& bill, std::string& reason);

const Operator* voucherOperator(const Config& config, const std::string& code);
const Operator* topupOperator(const Config& config, const std::string& code);
bool operatorSells(const Operator& op, std::int64_t amount);

// A fresh number of the given count of digits from the random source ("" when it fails).
std::string randomDigits(size_t count);

}  // namespace acquirer

#endif
