// The line primitives every ticket is made of: the printer fonts of the current language, the
// justified label-and-value line, the separator, the header line, the date, time and amount lines
// and the closing block. A ticket is composed line by line into the SDK's print buffer and printed
// in one go by printTicketEnd.
#ifndef PAYTERM_PRINT_LAYOUT_H
#define PAYTERM_PRINT_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#define PAPER_WIDTH_DOTS 384
// A justified line: a label, blanks and a value, all of which fit this buffer.
#define PRINT_LINE_SIZE 512

// The four font words, set by printerInit (all four) and setPrinterFont (all but amountFont).
extern unsigned int titleFont;
extern unsigned int bodyFont;
extern unsigned int emphasisFont;
extern unsigned int amountFont;
// The spacing most lines pass to sdkPrintStr.
extern int printSpacing;

// The SDK font word of a font kind (0 to 5, any other the general word), with the bold flag.
unsigned int printFontWord(int kind, int flag);
void setPrinterFont();
// The alignment of the lines that start at the reading side: right (2) in Persian, where a line
// is laid out right to left, left (0) in English.
int startAlignment();

// Appends to label (a buffer of labelSize bytes) as many blanks as fill the paper between it and
// value, then value. 1, or -4 when either text is missing (label is then left as it was).
int PrintJustifyLineFarsi(char* label, size_t labelSize, const char* value, unsigned int font);
// PrintJustifyLineFarsi on a copy of label, then sdkPrintStr of the line; the print result.
int sdkPrintStrJustified(const char* label, const char* value, unsigned int font, int alignment,
                         int offset, int spacing);
// One text on a line of its own at the reading side.
int printText(const char* text, unsigned int font, int spacing);
// One line of '-' across the paper, in bodyFont.
int printSeparator(int spacing);

// The header line of a ticket (kinds 1 to 11; any other prints an empty line).
int printTicketType(int kind, const char* text, int step, int copy);

// dateTime: 14 digits YYYYMMDDhhmmss. dateOut and timeOut hold at least 16 bytes.
int transactionDateAndTime(const char* dateTime, char* dateOut, char* timeOut);
int printDateTimeEx(const char* dateTime);
// compact: 12 digits YYMMDDhhmmss.
int printDateTime(int labelMessage, const char* compact);
int printCurrentDateTime();

int printNumbers(int labelMessage, int64_t amount);
// amountText: decimal digits (leading zeros allowed). The currency word follows the amount, after
// a blank except in amountFont.
int printAmountLine(int labelMessage, const char* amountText, unsigned int font, int spacing);
// The UI message as label, value through localizeDigits, bodyFont, spacing 1.
int printLabelledLine(int labelMessage, const char* value);
// Codes under 100: the response-code text and the code in titleFont; others print nothing.
int printResponseCodeLine(int code, int spacing);
// The failure line of a transaction that holds no usable response code.
int printNoResponseCodeLine(int spacing);

int printMerchantNameNphone(int spacing);
// Separator, logo, merchant line (merchantSpacing), then the print itself: its result.
int printTicketEnd(int merchantSpacing);
// The same without the separator.
int printLogoAndMerchant(int merchantSpacing);

#endif
