// The magnetic-stripe reader and the card-number check.
#ifndef PAYTERM_TRANSACTION_CARD_READER_H
#define PAYTERM_TRANSACTION_CARD_READER_H

#define CARD_READ_OK 1
#define CARD_NONE (-101)
#define CARD_REFUSED (-103)
#define TRACK2_BUFFER_SIZE 256

int openMagnetCard();
int stopMagnetCard();
// out holds TRACK2_BUFFER_SIZE bytes. A card is valid when its track 2 has 17 to 37 characters,
// its first 16 carry a valid Luhn digit and it does not begin with 0. 1 a valid card, -101 nothing swiped, -103 read error or a
// refused card (whose track 2, when there is one, is still copied).
int readMagnetCard(char* out);
// Refuses (one error beep each) the swipes made while the reader was closed, so that a card
// swiped during a service does not open the customer menu afterwards. Returns how many.
int flushMagnetCard();
// 1 when the first 16 digits carry a valid Luhn check digit.
int checkLuhnAlgorithm(const char* number);
// The card's expiry (YYMM) from a track 2: the four characters after the 16-digit number and its
// separator, into out (5 bytes). 1 when they are four digits, else 0 and out is empty.
int expiryFromTrack2(const char* track2, char* out);
// -1000 when text is shorter than prefix, else the byte comparison of the prefix (0: it starts so).
int startsWith(const char* prefix, const char* text);

#endif
