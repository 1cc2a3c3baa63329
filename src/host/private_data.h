// Private data of host messages (field 48 of requests and answers, field 63 of the logon answer):
// the tagged-element format, the request builders, the answer extractors, the host's Persian text
// and the amount and product code of a mobile charge.
//
// Every copy into a caller's buffer is bounded by that buffer's size and always terminated; a
// value that does not fit is cut on a UTF-8 character boundary (text) or refused (elements).
#ifndef PAYTERM_HOST_PRIVATE_DATA_H
#define PAYTERM_HOST_PRIVATE_DATA_H

#include <cstddef>
#include <cstdint>

#define MAX_TAGGED_ELEMENTS 20
#define TAGGED_VALUE_SIZE 256
#define LOGON_KEY_HEX_LENGTH 32   // a working-key cryptogram of field 63, in hex

// One element: two decimal digits of value length, a three-character tag, the value.
struct TaggedElement {
  int32_t length;
  char tag[4];
  char value[TAGGED_VALUE_SIZE];
};

// Appends each element as "%02d%s%s" to the text in destination (destinationSize bytes with its
// NUL). 0 on success; -1 when an element's value is longer than 99 characters or would not fit,
// in which case the elements before it stay appended and nothing of it is.
int packTaggedElements(const TaggedElement* elements, int count, char* destination,
                       size_t destinationSize);
// Fills elements (room for MAX_TAGGED_ELEMENTS) in order and returns how many. Unpacking ends at a
// length that is not two digits 01 to 99, at an element that runs past the end of the text, and
// after MAX_TAGGED_ELEMENTS elements.
int unpackTaggedElements(const char* text, TaggedElement* elements);
// True when unpacking reads the length characters of text to their end: each is part of an element,
// there is no NUL among them and no more than MAX_TAGGED_ELEMENTS elements. A field that is not
// whole would be read in part, so it is not to be read at all.
bool wholeTaggedElements(const char* text, size_t length);

// Request builders: each appends its elements to destination; 0, or -1 when they do not fit.
int setVersionBit48(const char* version, char* destination, size_t destinationSize);
int setVoucherBit48(const char* voucherCode, const char* version, char* destination,
                    size_t destinationSize);
int setTopupBit48(const char* voucherCode, const char* cellphone, const char* version,
                  char* destination, size_t destinationSize);
int setBillBit48(const char* billId, const char* paymentId, const char* version,
                 char* destination, size_t destinationSize);
// The original transaction of a reversal (OTD = date and time) or an advice (OTD = "20", date and
// time; its RRN as OTR).
int setReverseBit48(const char* date, const char* time, const char* stan, const char* version,
                    char* destination, size_t destinationSize);
int setApproveBit48(const char* date, const char* time, const char* stan, const char* rrn,
                    const char* version, char* destination, size_t destinationSize);

// Voucher answer: ESC to serial, EPC (32 hex digits under the data key) decrypted to pin, ERA to
// extra. Each output is replaced only when its tag is present. Returns the number of elements.
int extractVoucherBit48(const char* field48, char* serial, size_t serialSize, char* pin,
                        size_t pinSize, char* extra, size_t extraSize);
// Logon answer: the merchant's address, name, phone and postal code into config, saved at once.
// Returns the result of saving config.
int extractLogonBit48(const char* field48);
// Bill answer: the converted text of every BON element appended to output.
int extractBillBit48(const char* field48, char* output, size_t outputSize);
// Logon keys of field 63: the MCK, PNK and DTK values (each exactly 32 hex digits; others are
// skipped) into outputs of at least LOGON_KEY_HEX_LENGTH + 1 bytes.
int extractLogonKeys(const char* field63, char* macKey, char* pinKey, char* dataKey);

// Appends the UTF-8 display text of hexLength hex characters of the host's Persian code page.
int convertHostText(const char* hex, int hexLength, char* destination, size_t destinationSize);

// Mobile charge: kind 1 voucher, 2 top-up; choice 1 to 6 of the amount menu. Sets Price and
// voucherCode of currentTransaction from its companyId. Returns 0.
int setPriceTELM(int kind, int choice);

#endif
