#include "record/money_standing.h"

#include <cstring>

#include "record/response_code.h"

namespace {

// An approval stands from the moment it was judged until it is finished: printed (31) or not yet
// (30), advised (100), or at 103, which moves on like 31.
const int kApprovalStands[] = {TS_REQUEST_SUCCEED, TS_REQUEST_SUCCEED_PRINT, TS_REQUEST_SUCCEED_FINALIZED,
                               TS_STATUS_103};

const int kReversalOwed[] = {TS_REQUEST_SEND, TS_REQUEST_RECIEVE, TS_REQUEST_HAVE_NO_RESPONSE,
                             TS_REQUEST_REVERSE_PRINT_72H};

template <size_t N>
bool among(const int (&statuses)[N], int status) {
  for (int s : statuses)
    if (s == status) return true;
  return false;
}

bool holdsDigit(const char* code, size_t size) {
  for (size_t i = 0; i < size && code[i]; ++i)
    if (code[i] >= '0' && code[i] <= '9') return true;
  return false;
}

}  // namespace

bool owesReversal(const TransactionRecord& row) {
  if (among(kReversalOwed, row.Status)) return true;
  // An answer that arrived but was never judged: recovery judges it by its code, and without one
  // the request is reversed.
  return row.Status == TS_REQUEST_HAVE_RESPONSE && !holdsDigit(row.ResponseCode, sizeof row.ResponseCode);
}

MoneyStanding moneyStandingOf(const TransactionRecord& row) {
  if (among(kApprovalStands, row.Status) && isApprovalCode(row.ResponseCode)) return MoneyStanding::Approved;
  if (row.Status == TS_REQUEST_REVERSE_FINALIZED || owesReversal(row)) return MoneyStanding::Reversal;
  return MoneyStanding::Failed;
}
