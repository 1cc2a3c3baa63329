// Lines that the receipts and the reversal notice share.
#ifndef PAYTERM_PRINT_RECEIPT_LINES_H
#define PAYTERM_PRINT_RECEIPT_LINES_H

#include <string>

struct TransactionRecord;

namespace receipt {

// Date and time, terminal and merchant numbers, and the card with its bank.
void printIdentityLines(const TransactionRecord& t);
// The terminal and merchant numbers (zeros when not set).
void printTerminalMerchantLine();
// The card label with its bank, and the masked card number.
void printCardLine(const TransactionRecord& t);
// Trace and reference numbers, or the trace label alone for a record without a STAN.
void printReferenceLine(const TransactionRecord& t);
// The terminal's serial number and the application's version.
void printSerialLine();
// First six characters of the card number, "***", characters 13 to 16.
std::string maskedCard(const TransactionRecord& t);
// First four characters of the phone number, "***", characters 8 to 11.
std::string maskedPhone(const TransactionRecord& t);

}  // namespace receipt

#endif
