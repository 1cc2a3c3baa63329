// Utility bills: identifiers, check digits, organisations and amounts, from the identifiers alone
// (the host checks the bill itself).
#include "transaction/bill_info.h"

#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/text_field.h"
#include "trace/trace.h"

namespace {

// nameMessage is a UI message number, turned into text with getUiMessage.
struct BillOrganisation {
  int nameMessage;
  const char* logo;   // nullptr: by the mobile operator
};

// By the second-last digit of the bill identifier.
const BillOrganisation kOrganisations[10] = {
    {284, "/mtd0/res/bill_municipality.bmp"}, {258, "/mtd0/res/bill_water.bmp"},
    {259, "/mtd0/res/bill_electricity.bmp"},  {260, "/mtd0/res/bill_gas.bmp"},
    {261, "/mtd0/res/bill_telephone.bmp"},    {262, nullptr},
    {263, "/mtd0/res/bill_municipality.bmp"}, {263, "/mtd0/res/bill_municipality.bmp"},
    {264, "/mtd0/res/bill_tax.bmp"},          {265, "/mtd0/res/bill_police.bmp"},
};

struct OperatorLogo {
  const char* code;
  const char* logo;
};
// Compared with the three digits that end four places before the bill identifier's end. Example:
// "1234530152" has "301" at index 5 and second-last digit 5, a cellphone row, so its logo is
// mciLogo.bmp.
const OperatorLogo kOperatorLogos[] = {
    {"301", "/mtd0/res/mciLogo.bmp"}, {"935", "/mtd0/res/mtnLogo.bmp"}, {"924", "/mtd0/res/rightelLogo.bmp"}};
const char kCellphoneLogo[] = "/mtd0/res/bill_cellphone.bmp";

// Applied cyclically leftwards from the second-last digit: 2, 3, 4, 5, 6, 7, then 2 again.
constexpr int kWeights[] = {2, 3, 4, 5, 6, 7};
constexpr size_t kAmountDigitsDropped = 5;

bool allDigits(const char* text) {
  if (!text || !*text) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

bool validLength(const char* id) {
  size_t n = std::strlen(id);
  return n >= BILL_ID_MIN_LENGTH && n <= BILL_ID_MAX_LENGTH;
}

}  // namespace

// Example "1236": 3*2 + 2*3 + 1*4 = 16, 16 % 11 = 5, expected 11 - 5 = 6, which matches, so 1 is
// returned. For "1232" the result is 0.
int billCheckDigitOk(const char* digits) {
  if (!allDigits(digits)) return 0;
  size_t n = std::strlen(digits);
  // At least one digit must precede the check digit.
  if (n < 2) return 0;
  int sum = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    int digit = digits[n - 2 - i] - '0';
    sum += digit * kWeights[i % 6];
  }
  int r = sum % 11;
  // Remainders 0 and 1 would need 11 or 10, which are not single digits, so both map to 0.
  int expected = r < 2 ? 0 : 11 - r;
  return digits[n - 1] - '0' == expected ? 1 : 0;
}

int billOrganisation(const char* billId, int* nameMessage, const char** logo) {
  size_t n = billId ? std::strlen(billId) : 0;
  if (n < 2) return -1;
  char digit = billId[n - 2];
  if (digit < '0' || digit > '9') return -1;
  const BillOrganisation& o = kOrganisations[digit - '0'];
  const char* path = o.logo;
  // Only the cellphone row has no fixed logo. It starts from the generic cellphone image and is
  // replaced when an operator code matches.
  if (!path) {
    path = kCellphoneLogo;
    // The operator code is looked for only when n >= 5, so that billId + n - 5 stays inside the
    // string.
    if (n >= 5) {
      for (const OperatorLogo& op : kOperatorLogos)
        if (std::strncmp(billId + n - 5, op.code, 3) == 0) path = op.logo;
    }
  }
  if (nameMessage) *nameMessage = o.nameMessage;
  if (logo) *logo = path;
  return digit - '0';
}

int getBillInfo(const char* billId, const char* paymentId, char* organisationName, size_t nameSize,
                char* amount, char* logo) {
  if (!billId || !paymentId || !allDigits(billId) || !allDigits(paymentId) || !validLength(billId) ||
      !validLength(paymentId)) {
    TRACE("getBillInfo::identifiers of %zu and %zu characters refused", billId ? std::strlen(billId) : 0,
          paymentId ? std::strlen(paymentId) : 0);
    return -1;
  }
  std::string payment(paymentId);
  // The payment identifier's check digit is its second-last digit, checked over the digits before
  // it. Its last digit is checked only through `both`.
  std::string paymentWithoutCheck = payment.substr(0, payment.size() - 1);
  std::string both = std::string(billId) + payment;
  int billOk = billCheckDigitOk(billId);
  int paymentOk = billCheckDigitOk(paymentWithoutCheck.c_str());
  // The joined text ends with the payment identifier's last digit, so that digit checks bill and
  // payment together.
  int bothOk = billCheckDigitOk(both.c_str());
  if (!billOk || !paymentOk || !bothOk) {
    TRACE("getBillInfo::check digits bill[%d] payment[%d] both[%d]", billOk, paymentOk, bothOk);
    return -1;
  }
  int nameMessage = 0;
  const char* logoPath = nullptr;
  int organisation = billOrganisation(billId, &nameMessage, &logoPath);
  if (organisation < 0) return -1;
  // The name is filled only when a buffer with room is given; amount and logo are likewise skipped
  // when null.
  if (organisationName && nameSize > 0) {
    char name[MESSAGE_TEXT_SIZE];
    getUiMessage(nameMessage, name);
    copyTextField(organisationName, nameSize, name);
  }
  if (amount) {
    // With 6 to 13 digits at least one digit remains. Example: "12300017" -> "123" + "000" =
    // "123000".
    std::string rials = payment.substr(0, payment.size() - kAmountDigitsDropped) + "000";
    copyTextField(amount, BILL_AMOUNT_TEXT_SIZE, rials.c_str());
  }
  if (logo) copyTextField(logo, BILL_LOGO_PATH_SIZE, logoPath);
  TRACE("getBillInfo::organisation[%d] amount[%s]", organisation, amount ? amount : "");
  return organisation;
}
