// The status machine of the transaction in work: the transition table and the names of its
// states. Storing each step is the storage level's (storage/status_store.cpp).
#include <sdk.h>

#include "record/transaction_record.h"
#include "trace/trace.h"

namespace {

// Maps a status value to its enum name for trace lines.
struct StatusName {
  int value;
  const char* name;
};
const StatusName kNames[] = {
    {TS_START, "TS_START"},
    {TS_BUILD_REQUEST, "TS_BUILD_REQUEST"},
    {TS_REQUEST_SEND, "TS_REQUEST_SEND"},
    {TS_REQUEST_RECIEVE, "TS_REQUEST_RECIEVE"},
    {TS_REQUEST_HAVE_RESPONSE, "TS_REQUEST_HAVE_RESPONSE"},
    {TS_REQUEST_HAVE_NO_RESPONSE, "TS_REQUEST_HAVE_NO_RESPONSE"},
    {TS_REQUEST_SUCCEED, "TS_REQUEST_SUCCEED"},
    {TS_REQUEST_SUCCEED_PRINT, "TS_REQUEST_SUCCEED_PRINT"},
    {TS_REQUEST_FAILED, "TS_REQUEST_FAILED"},
    {TS_REQUEST_FAILED_PRINT, "TS_REQUEST_FAILED_PRINT"},
    {TS_REQUEST_REVERSE_PRINT_72H, "TS_REQUEST_REVERSE_PRINT_72H"},
    {TS_REQUEST_SUCCEED_FINALIZED, "TS_REQUEST_SUCCEED_FINALIZED"},
    {TS_REQUEST_FAILED_FINALIZED, "TS_REQUEST_FAILED_FINALIZED"},
    {TS_REQUEST_REVERSE_FINALIZED, "TS_REQUEST_REVERSE_FINALIZED"},
    {TS_STATUS_103, "TS_STATUS_103"},
};

// Which argument a row looks at, and the next value for its sign.
enum Test { ANY, A_NEGATIVE, A_POSITIVE, B_SIGN };
// -1 is no status value, so it can mark "keep the current status" in the table.
constexpr int kSame = -1;   // the status stays as it is (the record is still stored)

// One row per current status; test picks one of the three next values from a and b.
struct Transition {
  int current;
  Test test;
  int ifNegative;   // a < 0 (A_NEGATIVE), a <= 0 (A_POSITIVE), b < 0 (B_SIGN)
  int ifZero;       // b == 0 (B_SIGN)
  int ifPositive;   // otherwise
};
// Example rows: TS_REQUEST_HAVE_RESPONSE with b 0 goes to TS_REQUEST_SUCCEED, b 5 to
// TS_REQUEST_FAILED, b -1 to TS_REQUEST_REVERSE_PRINT_72H. The finalized statuses (100, 101, 110)
// have no row, so nothing moves on from them.
const Transition kTransitions[] = {
    {TS_START, ANY, TS_BUILD_REQUEST, TS_BUILD_REQUEST, TS_BUILD_REQUEST},
    {TS_BUILD_REQUEST, A_NEGATIVE, TS_REQUEST_SEND, kSame, kSame},
    {TS_REQUEST_SEND, ANY, TS_REQUEST_RECIEVE, TS_REQUEST_RECIEVE, TS_REQUEST_RECIEVE},
    {TS_REQUEST_RECIEVE, A_POSITIVE, TS_REQUEST_HAVE_NO_RESPONSE, TS_REQUEST_HAVE_NO_RESPONSE,
     TS_REQUEST_HAVE_RESPONSE},
    {TS_REQUEST_HAVE_RESPONSE, B_SIGN, TS_REQUEST_REVERSE_PRINT_72H, TS_REQUEST_SUCCEED, TS_REQUEST_FAILED},
    {TS_REQUEST_HAVE_NO_RESPONSE, ANY, TS_REQUEST_REVERSE_PRINT_72H, TS_REQUEST_REVERSE_PRINT_72H,
     TS_REQUEST_REVERSE_PRINT_72H},
    {TS_REQUEST_SUCCEED, ANY, TS_REQUEST_SUCCEED_PRINT, TS_REQUEST_SUCCEED_PRINT, TS_REQUEST_SUCCEED_PRINT},
    {TS_REQUEST_SUCCEED_PRINT, ANY, TS_REQUEST_SUCCEED_FINALIZED, TS_REQUEST_SUCCEED_FINALIZED,
     TS_REQUEST_SUCCEED_FINALIZED},
    {TS_STATUS_103, ANY, TS_REQUEST_SUCCEED_FINALIZED, TS_REQUEST_SUCCEED_FINALIZED, TS_REQUEST_SUCCEED_FINALIZED},
    {TS_REQUEST_FAILED, ANY, TS_REQUEST_FAILED_PRINT, TS_REQUEST_FAILED_PRINT, TS_REQUEST_FAILED_PRINT},
    {TS_REQUEST_FAILED_PRINT, ANY, TS_REQUEST_FAILED_FINALIZED, TS_REQUEST_FAILED_FINALIZED,
     TS_REQUEST_FAILED_FINALIZED},
    {TS_REQUEST_REVERSE_PRINT_72H, ANY, TS_REQUEST_REVERSE_FINALIZED, TS_REQUEST_REVERSE_FINALIZED,
     TS_REQUEST_REVERSE_FINALIZED},
};

}  // namespace

const char* transactionStatusName(int status) {
  for (const auto& n : kNames)
    if (n.value == status) return n.name;
  return nullptr;
}

// The first row for current decides. ANY rows take ifZero, which equals their other two values.
// TS_BUILD_REQUEST with a -3 moves to TS_REQUEST_SEND; with a 0 it stays at 1 via kSame.
// TS_REQUEST_RECIEVE goes to HAVE_RESPONSE only for a > 0. next may be null; the result still
// tells whether a row was found.
bool nextTransactionStatus(int current, int a, int b, int* next) {
  for (const auto& t : kTransitions) {
    if (t.current != current) continue;
    int chosen;
    switch (t.test) {
      case A_NEGATIVE: chosen = a < 0 ? t.ifNegative : t.ifPositive; break;
      case A_POSITIVE: chosen = a > 0 ? t.ifPositive : t.ifNegative; break;
      case B_SIGN: chosen = b < 0 ? t.ifNegative : b == 0 ? t.ifZero : t.ifPositive; break;
      default: chosen = t.ifZero; break;
    }
    if (next) *next = chosen == kSame ? current : chosen;
    return true;
  }
  // Without a row the status is left as it is and false is returned.
  if (next) *next = current;
  return false;
}

// A value without a name adds nothing: with only next named, the line begins " => "; with neither,
// it is empty.
std::string transactionStatusLine(int current, int next) {
  std::string line;
  if (const char* name = transactionStatusName(current)) line += std::string("TransactionStatus is [") + name + "]";
  if (const char* name = transactionStatusName(next)) line += std::string(" => nextTransactionStatus is [") + name + "]";
  return line;
}

void printTransactionStatus(int current, int next) {
  TRACE("%s\r\n",
                transactionStatusLine(current, next).c_str());
}
