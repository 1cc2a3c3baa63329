// Printing: the transaction receipts, the reversal notice, the printer check and the printer's
// start-up. Other subsystems call these; the line primitives they are made of are in layout.h.
#ifndef PAYTERM_PRINT_PRINT_H
#define PAYTERM_PRINT_PRINT_H

struct Setting;
struct TransactionRecord;

// The copy word of a receipt.
#define PRINT_COPY_CUSTOMER 1
#define PRINT_COPY_MERCHANT 2
#define PRINT_COPY_REPRINT 3

// sdkPrintInit and the four fonts of the current language. Returns 0.
int printerInit(Setting* settings);
// Checks the printer before a ticket, with the out-of-paper dialogue: 0 go on; 1 cancelled at the
// prompt; 2 no key at the prompt, or no ready printer within 45 s of Enter; -1 a key during that
// wait, or a printer fault.
int isPrinterOk();
// One copy (PRINT_COPY_...) of a receipt, its layout chosen by the record's ProcessCode; kind is
// the header kind (-1 for a reprint: the layout's own). The print result, -1 when the printer is
// not ready after one retry, or 0 without printing for a processing code that has no receipt.
int printTransactionTicket(const TransactionRecord* transaction, int kind, int copy);
// The reprint of a stored row: as above with the layout's own kind, copy 3, and the approved
// lines only for a row whose approval stands (code 00 at 30, 31, 100 or 103).
int printStoredTransactionTicket(const TransactionRecord* transaction);
// The reversal notice of a transaction left without a usable answer, of the receipt kind its
// processing code gives (reverseTicketKind). 0, or -1 when the printer is not ready.
int printReverseTicket(const TransactionRecord* transaction);
// The same for a caller that chose the kind itself (1 purchase, 4 bill, 5 voucher, 6 top-up,
// 0 any other).
int printReverseTicketOfKind(const TransactionRecord* transaction, int kind);
// "000000" 1, "170000" 4, "190000" 5, "180000" 6, any other 0.
int reverseTicketKind(const char* processCode);

// The voucher lines: serial; on the customer copy only the PIN and the operator's instruction.
void printVoucherDesc(const char* serial, const char* pin, int copy, int companyId, const char* companyName);

#endif
