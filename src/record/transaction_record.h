// The transaction in work: one global record that the card reader, the customer services, the
// driver and the host dialect fill, and that the database stores as one row of Transaction_T.
// Its Status is a small state machine; every change of it is stored at once, so an exchange cut
// by a power loss can be finished after restart.
#ifndef PAYTERM_RECORD_TRANSACTION_RECORD_H
#define PAYTERM_RECORD_TRANSACTION_RECORD_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Field widths include the terminating NUL.
struct TransactionRecord {
  int32_t ID;                    // row key assigned by the database
  char MTI[5];
  char ProcessCode[7];
  char PAN[17];                  // the first 16 characters of track 2
  char PIN[16];                  // never stored, never traced
  unsigned char PinBlock[8];     // never stored, never traced
  char PurchaseId[31];
  char Track2[128];              // never stored
  char ExpireDate[5];
  char Balance[20];
  char BalanceAvailable[20];
  char Price[13];                // 12 digits, left-padded with "0"
  char PriceWithDiscount[13];
  char Date[8];
  char Time[8];
  char DateTime[16];
  char ShamsiDate[20];
  char StanNo[7];
  char LastSucceedStan[7];
  char Trace[7];
  char RRN[13];
  int32_t companyId;
  char BillId[32];
  char PaymentId[32];
  char CellphonNumber[16];
  char voucherCode[8];
  char companyName[64];
  char ResponseCode[3];
  char PrivateData[256];
  char ExtraData[256];
  int32_t Status;
};

extern TransactionRecord currentTransaction;

// Transaction types (the argument of the driver).
enum TransactionType {
  TT_PURCHASE = 1,
  TT_PURCHASE_ID = 2,
  TT_BALANCE = 3,
  TT_BILL_PAYMENT = 5,
  TT_VOUCHER = 6,
  TT_TOPUP = 7,
  TT_APPROVE = 10,
  TT_REVERSE = 11,
  TT_LOGON = 110,
  TT_CONFIG = 313,
};

// Processing codes: what later code tests to know the kind of a stored record.
#define PROCESS_CODE_PURCHASE "000000"
#define PROCESS_CODE_BALANCE "310000"
#define PROCESS_CODE_BILL_PAYMENT "170000"
#define PROCESS_CODE_VOUCHER "190000"
#define PROCESS_CODE_TOPUP "180000"

// What the driver needs to know about a type. mti and processCode are null where the dialect
// sets them or the stored record keeps its own.
struct TransactionTypeInfo {
  int type;
  const char* name;
  const char* mti;
  const char* processCode;
  int titleMessage;   // UI message shown while the request is built and exchanged
  bool insertsRow;    // a new row of Transaction_T is stored for it
  bool updatesRow;    // it advances the stored row of an earlier transaction
};
// nullptr for a value that is not a transaction type.
const TransactionTypeInfo* transactionTypeInfo(int type);
// "purchase", "balance", "bill payment", "voucher", "top-up" by processing code; "" otherwise.
const char* transactionKindName(const char* processCode);

// Transaction status values.
enum TransactionStatus {
  TS_START = 0,
  TS_BUILD_REQUEST = 1,
  TS_REQUEST_SEND = 11,
  TS_REQUEST_RECIEVE = 12,
  TS_REQUEST_HAVE_RESPONSE = 3,
  TS_REQUEST_HAVE_NO_RESPONSE = 4,
  TS_REQUEST_SUCCEED = 30,
  TS_REQUEST_SUCCEED_PRINT = 31,
  TS_REQUEST_FAILED = 35,
  TS_REQUEST_FAILED_PRINT = 36,
  TS_REQUEST_REVERSE_PRINT_72H = 40,
  TS_REQUEST_SUCCEED_FINALIZED = 100,
  TS_REQUEST_FAILED_FINALIZED = 101,
  TS_REQUEST_REVERSE_FINALIZED = 110,
  TS_STATUS_103 = 103,
};

// The next status for the pair, and whether the record is stored; false for a value outside
// the table (then next is current).
bool nextTransactionStatus(int current, int a, int b, int* next);
// Traces "TransactionStatus is [NAME] => nextTransactionStatus is [NAME]".
void printTransactionStatus(int current, int next);
// The line printTransactionStatus traces; a value without a name contributes no text.
std::string transactionStatusLine(int current, int next);
// "TS_START", ...; nullptr for a value without a name.
const char* transactionStatusName(int status);

// The record's text form for trace lines; the card number is masked and a voucher PIN hidden.
std::string transactionText(const TransactionRecord& record);
// First six, "***", last four; shorter numbers become "***".
std::string maskPan(const char* pan);

// Copies text into a record field: cut to the field's width on a UTF-8 character boundary and
// terminated. length bounds how much of value is read (a value need not be terminated).
void copyField(char* field, size_t width, const char* value, size_t length);
template <size_t N>
inline void setField(char (&field)[N], const char* value) {
  copyField(field, N, value, value ? std::strlen(value) : 0);
}
template <size_t N>
inline void setField(char (&field)[N], const std::string& value) {
  copyField(field, N, value.data(), value.size());
}

#endif
