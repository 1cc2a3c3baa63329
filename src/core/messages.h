// Message tables: every text of the screens and receipts is a numbered message in Persian and in
// English, read at start-up from /mtd0/res/uimsg.ini (UI messages) and /mtd0/res/rcmsg.ini (host
// response codes), and fetched by number in the current language. Also the two text helpers every
// screen and receipt uses: digit localisation and amount separators.
#ifndef PAYTERM_CORE_MESSAGES_H
#define PAYTERM_CORE_MESSAGES_H

#include <stdint.h>

#define UI_MESSAGE_COUNT 351        // numbers 0 to 350 (350: the factory-reset confirmation)
#define RC_MESSAGE_COUNT 100        // response codes 0 to 99
#define MESSAGE_TEXT_SIZE 128       // one language's text, terminator included
#define MESSAGE_COPY_SIZE 100       // the buffer getUiMessageCopy hands out
// getResponseCodeDescription: a text, "-" and a code of up to ten digits with separators.
#define MESSAGE_DESCRIPTION_SIZE (MESSAGE_TEXT_SIZE + 32)
#define AMOUNT_TEXT_SIZE 32         // formatAmountWithSeparators of any 64-bit value

#define UI_MESSAGE_FILE "/mtd0/res/uimsg.ini"
#define RC_MESSAGE_FILE "/mtd0/res/rcmsg.ini"
#define UI_MESSAGE_COMPOSED 251     // the balance item, built at menu time

#define LANGUAGE_PERSIAN 0
#define LANGUAGE_ENGLISH 1

// The language the texts are fetched in: 1 English, anything else Persian.
int currentLanguage(void);

// Load one file each; a missing or unreadable file leaves its table empty. 0, or -1 when the file
// could not be opened.
int readRcMsgFile(void);
int readUiMsgFile(void);

// out holds MESSAGE_TEXT_SIZE bytes. A number outside the table gives the empty text and -1.
int getUiMessage(int number, char* out);
int getUiMessageIn(int number, int language, char* out);
int getRcMessage(int code, char* out);
// A newly allocated, zero-filled MESSAGE_COPY_SIZE-byte buffer (free it with free()).
char* getUiMessageCopy(int number);
// Writes both halves of message 251 and returns 251.
int setComposedMessage(const char* persian, const char* english);

// The explanation of a failed transaction: the code's text, "-", the code. out holds
// MESSAGE_DESCRIPTION_SIZE bytes and, for a code of 100 or more, the caller's text. Returns 0.
int getResponseCodeDescription(int code, char* out);

// English: a copy. Persian: the text reversed by character, ASCII digits made Persian digits (two
// bytes each), so out holds 2 * strlen(text) + 1 bytes. text and out may be the same buffer.
int localizeDigits(const char* text, char* out);
// 2,750,000 style; a negative value gives "0". out holds AMOUNT_TEXT_SIZE bytes.
int formatAmountWithSeparators(int64_t value, char* out);

#endif
