// Card issuers: the bank that issued a card, by the first six digits of its number.
#ifndef PAYTERM_UI_ISSUERS_H
#define PAYTERM_UI_ISSUERS_H

// The UI message naming the issuing bank of a card number, or -1 for an unknown prefix (or a
// number shorter than six characters).
int issuerBankMessage(const char* pan);

#endif
