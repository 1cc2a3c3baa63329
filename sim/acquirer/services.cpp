/*
 * Checks bill-payment identifiers against a mod-11 weighted check digit and reads the organisation
 * and amount they carry. It also matches configured operator codes for vouchers and top-ups, and
 * draws random digit strings from OpenSSL. readBill runs three checkDigitHolds tests before it
 * decodes anything, so identifiers that fail leave bill untouched.
 */
#include "services.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>

namespace acquirer {

namespace {
bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

bool checkDigitHolds(const std::string& digits) {
  if (digits.size() < 2 || !allDigits(digits)) return false;
  int sum = 0, weight = 2;
  // Example "19": only the 1 is weighted, by 2, so the sum is 2. 2 mod 11 is 2, so the expected
  // digit is 11 - 2 = 9, which matches the last digit.
  for (size_t i = digits.size() - 1; i-- > 0;) {
    sum += (digits[i] - '0') * weight;
    weight = weight == 7 ? 2 : weight + 1;
  }
  int r = sum % 11;
  int expected = r < 2 ? 0 : 11 - r;
  return expected == digits.back() - '0';
}

bool readBill(const std::string& billId, const std::string& paymentId, Bill& bill, std::string& reason) {
  if (billId.size() < 6 || billId.size() > 13 || paymentId.size() < 6 || paymentId.size() > 13 ||
      !allDigits(billId) || !allDigits(paymentId)) {
    reason = "bill and payment identifiers must be 6 to 13 digits";
    return false;
  }
  if (!checkDigitHolds(billId)) {
    reason = "bill identifier check digit";
    return false;
  }
  // The payment identifier's own check digit is its second-last digit, because its last digit
  // belongs to the combined check below.
  if (!checkDigitHolds(paymentId.substr(0, paymentId.size() - 1))) {
    reason = "payment identifier check digit";
    return false;
  }
  if (!checkDigitHolds(billId + paymentId)) {
    reason = "combined check digit";
    return false;
  }
  bill.organisation = billId[billId.size() - 2] - '0';
  // The amount is the payment identifier without its last five digits, in thousands: "12345678"
  // gives 123 * 1000 = 123000.
  bill.amount = paymentId.size() > 5 ? std::atoll(paymentId.substr(0, paymentId.size() - 5).c_str()) * 1000 : 0;
  return true;
}

const Operator* voucherOperator(const Config& config, const std::string& code) {
  for (const auto& op : config.operators)
    if (!op.voucherCode.empty() && op.voucherCode == code) return &op;
  return nullptr;
}

const Operator* topupOperator(const Config& config, const std::string& code) {
  for (const auto& op : config.operators)
    if (!op.topupCode.empty() && op.topupCode == code) return &op;
  return nullptr;
}

bool operatorSells(const Operator& op, std::int64_t amount) {
  // An operator with no listed amounts sells any amount.
  return op.amounts.empty() || std::find(op.amounts.begin(), op.amounts.end(), amount) != op.amounts.end();
}

std::string randomDigits(size_t count) {
  std::string out;
  while (out.size() < count) {
    unsigned char b[16];
    // A failed draw discards every digit gathered so far.
    if (RAND_bytes(b, sizeof b) != 1) return "";
    // 250 is a multiple of ten, so bytes 0-249 give each digit exactly 25 times and bytes 250-255
    // are skipped.
    for (unsigned char c : b)
      if (c < 250 && out.size() < count) out += static_cast<char>('0' + c % 10);  // no modulo bias
  }
  return out;
}

}  // namespace acquirer
