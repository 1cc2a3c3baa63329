// The values built into the program for the PIN pad layer, kept together in one place.
#ifndef PAYTERM_SECURITY_BUILTIN_KEYS_H
#define PAYTERM_SECURITY_BUILTIN_KEYS_H

namespace security {

// Written into every slot by clearKeys: a key that is known to be no key.
extern const unsigned char kClearingKey[16];
// checkForceLogon encrypts this block under the PIN key; the expected value is the cipher text the
// clearing key gives, followed by eight zero bytes (the compared buffer is 16 bytes).
extern const unsigned char kForceLogonTestBlock[8];
extern const unsigned char kForceLogonExpected[16];
// XORed with the serial number block before hashing, in generateDefaultKeys.
extern const unsigned char kDerivationConstant[16];
// Written at every start into PSK_INDEX and AES_TMK_IDX.
extern const unsigned char kStartupPskKey[16];
extern const unsigned char kStartupAesKey[16];

}  // namespace security

#endif
