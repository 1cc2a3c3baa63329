/*
 * Holds the global transaction in work and the helpers around it: type descriptions by type
 * number, kind names by processing code, field copying, card masking and the record's trace text.
 * The two lookups search small constant tables and return pointers into them or string literals,
 * which live for the whole program. transactionText reads every field through a width-bounded
 * copy, so a field without a terminator is never read past its end.
 */
#include "core/text_field.h"
#include "core/ui_message_ids.h"
#include "record/transaction_record.h"

#include <cstdio>

TransactionRecord currentTransaction;

namespace {

// MTI and processing code null: set by the dialect, or kept from the stored record.
const TransactionTypeInfo kTypes[] = {
    {TT_PURCHASE, "TT_PURCHASE", "0200", PROCESS_CODE_PURCHASE, UI_MSG_PURCHASE, true, false},
    {TT_PURCHASE_ID, "TT_PURCHASE_ID", "0200", PROCESS_CODE_PURCHASE, UI_MSG_PURCHASE_WITH_ID, true, false},
    {TT_BALANCE, "TT_BALANCE", "0200", PROCESS_CODE_BALANCE, UI_MSG_BALANCE_INQUIRY, false, false},
    {TT_BILL_PAYMENT, "TT_BILL_PAYMENT", "0200", PROCESS_CODE_BILL_PAYMENT, UI_MSG_BILL_PAYMENT, true, false},
    {TT_VOUCHER, "TT_VOUCHER", "0200", PROCESS_CODE_VOUCHER, UI_MSG_CHARGE_VOUCHER, true, false},
    {TT_TOPUP, "TT_TOPUP", "0200", PROCESS_CODE_TOPUP, UI_MSG_DIRECT_TOPUP, true, false},
    {TT_APPROVE, "TT_APPROVE", nullptr, nullptr, UI_MSG_ADVICE, false, true},
    {TT_REVERSE, "TT_REVERSE", nullptr, nullptr, UI_MSG_REVERSAL, false, true},
    {TT_LOGON, "TT_LOGON", nullptr, nullptr, UI_MSG_LOGON, false, false},
    {TT_CONFIG, "TT_CONFIG", nullptr, nullptr, UI_MSG_CONFIGURATION, false, false},
};

// Unlike the reversal kinds, this table also names the balance inquiry.
const struct {
  const char* code;
  const char* kind;
} kKinds[] = {
    {PROCESS_CODE_PURCHASE, "purchase"},
    {PROCESS_CODE_BALANCE, "balance"},
    {PROCESS_CODE_BILL_PAYMENT, "bill payment"},
    {PROCESS_CODE_VOUCHER, "voucher"},
    {PROCESS_CODE_TOPUP, "top-up"},
};

// A field as text, never read past its width even when it lacks a terminator.
template <size_t N>
std::string text(const char (&field)[N]) {
  // For a field with no terminator, all N bytes are taken.
  return std::string(field, strnlen(field, N));
}

}  // namespace

// The pointer refers into the static table; callers keep it without freeing it.
const TransactionTypeInfo* transactionTypeInfo(int type) {
  for (const auto& info : kTypes)
    if (info.type == type) return &info;
  return nullptr;
}

// At most 7 characters are compared, so only the exact six-digit code matches.
const char* transactionKindName(const char* processCode) {
  if (!processCode) return "";
  for (const auto& k : kKinds)
    if (std::strncmp(processCode, k.code, 7) == 0) return k.kind;
  return "";
}

// n is at most width - 1, so a terminator always fits; the memset also clears the rest of the
// field, leaving no stale bytes. Example: width 7, value "12345678" of length 8 stores "123456"
// and a NUL.
void copyField(char* field, size_t width, const char* value, size_t length) {
  if (!field || width == 0) return;
  size_t n = utf8FitLength(value, length, width - 1);
  if (n) std::memcpy(field, value, n);
  std::memset(field + n, 0, width - n);
}

// Example: "6037991234567890" becomes "603799***7890"; a number of fewer than 10 characters
// becomes "***".
std::string maskPan(const char* pan) {
  std::string p = pan ? pan : "";
  if (p.size() < 10) return "***";
  return p.substr(0, 6) + "***" + p.substr(p.size() - 4);
}

std::string transactionText(const TransactionRecord& r) {
  std::string out;
  auto add = [&out](const char* name, const std::string& value) {
    out += name;
    out += '[';
    out += value;
    out += ']';
  };
  add("ID", std::to_string(r.ID));
  add("MTI", text(r.MTI));
  add("ProcessCode", text(r.ProcessCode));
  // An empty PAN stays empty instead of becoming "***".
  add("PAN", text(r.PAN).empty() ? "" : maskPan(text(r.PAN).c_str()));
  add("Balance", text(r.Balance));
  add("Price", text(r.Price));
  add("PriceWithDiscount", text(r.PriceWithDiscount));
  add("StanNo", text(r.StanNo));
  add("Trace", text(r.Trace));
  add("RRN", text(r.RRN));
  add("Date", text(r.Date));
  add("Time", text(r.Time));
  add("DateTime", text(r.DateTime));
  add("ShamsiDate", text(r.ShamsiDate));
  add("ResponseCode", text(r.ResponseCode));
  add("companyId", std::to_string(static_cast<long>(r.companyId)));
  add("BillId", text(r.BillId));
  // A voucher's PaymentId holds the voucher PIN in clear; only a bill's payment identifier is
  // shown, so a record of any other kind (or none yet) keeps it hidden.
  bool billPayment = std::strncmp(r.ProcessCode, PROCESS_CODE_BILL_PAYMENT, sizeof r.ProcessCode) == 0;
  // An empty PaymentId prints empty whatever the kind.
  add("PaymentId", billPayment || text(r.PaymentId).empty() ? text(r.PaymentId) : "****");
  add("CellphonNumber", text(r.CellphonNumber));
  add("voucherCode", text(r.voucherCode));
  add("companyName", text(r.companyName));
  add("Status", std::to_string(r.Status));
  return out;
}
