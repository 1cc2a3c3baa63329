// The secure PIN pad: key slots, block ciphers under a stored key, message MAC, and SHA-1.
//
// Keys never leave the PIN pad in clear. Master keys are written in clear (at manufacture or
// by an injection step); working keys arrive as cryptograms under a master key and are stored
// decrypted. Master keys and working keys have separate slot spaces, each of SDK_PED_SLOT_COUNT
// slots; AES master keys have their own as well. An operation on a slot that holds no key, or
// holds a key of another kind, fails with SDK_ERR.
#ifndef PAYTERM_SDK_PED_H
#define PAYTERM_SDK_PED_H

#include "base.h"

SDK_EXTERN_C_BEGIN

#define SDK_PED_SLOT_COUNT 16

// Key types: an 8-byte single-DES key, or a 16-byte (two-key) or 24-byte triple-DES key.
#define SDK_PED_DES_SINGLE 0
#define SDK_PED_DES_TRIPLE 1

// Direction of a block operation.
#define SDK_PED_ENCRYPT 0
#define SDK_PED_DECRYPT 1

// MAC methods of sdkPEDCalcMac. SDK_PED_MAC_RETAIL is the retail MAC: the data zero-padded to a
// multiple of 8 bytes (one zero block when empty), CBC single DES under the key's left half, and
// the last block decrypted under the right half and encrypted again under the left.
#define SDK_PED_MAC_RETAIL 2

// Writes a master key in clear into a master slot. keyType SDK_PED_DES_SINGLE takes 8 key bytes,
// SDK_PED_DES_TRIPLE 16. timeoutMs is accepted for the terminal's sake; the desktop answers at
// once. SDK_OK, SDK_PARA_ERR for a bad slot, type or null key, SDK_ERR when it cannot be stored.
int sdkPEDUpdateTmk(int tmkIndex, int keyType, const unsigned char* key, int timeoutMs);

// Writes a 16-byte AES master key into an AES slot. keyType is reserved and must be 0.
int sdkAesUpdateTmk(int tmkIndex, int keyType, const unsigned char* key, int timeoutMs);

// One working key to load: its cryptogram (ECB triple DES under the master key in masterIndex)
// is decrypted and stored in workIndex. The check value (the first checkLength bytes of the
// triple-DES encryption of eight zero bytes under the new key) comes back in checkValue.
typedef struct {
  int keyType;                      // SDK_PED_DES_SINGLE (8-byte cryptogram) or _TRIPLE (16)
  int masterIndex;                  // master slot that decrypts the cryptogram
  int workIndex;                    // working slot that receives the key
  int cryptogramLength;             // 8 or 16
  unsigned char cryptogram[24];
  unsigned char checkValue[8];      // out
} SdkPedWorkKey;

// Loads count working keys, in order, stopping at the first that fails (keys before it stay
// written). checkLength (0 to 8) is the number of check-value bytes wanted in each record.
int sdkPEDUpdateWk(SdkPedWorkKey* keys, int count, int timeoutMs, int checkLength);

// One 8-byte block through the key in a master slot (Tmk) or a working slot (Wk). keyType says
// how the slot's key is used: SDK_PED_DES_SINGLE uses its first 8 bytes, SDK_PED_DES_TRIPLE all.
int sdkPEDTmkDes(int tmkIndex, int keyType, int direction, const unsigned char* in,
                 unsigned char* out);
int sdkPEDWkDes(int wkIndex, int keyType, int direction, const unsigned char* in,
                unsigned char* out);

// The 8-byte MAC of length bytes of data under the working key in wkIndex. method must be
// SDK_PED_MAC_RETAIL. keyType SDK_PED_DES_SINGLE uses the key's first 8 bytes as both halves.
int sdkPEDCalcMac(int wkIndex, int method, int keyType, const unsigned char* data, int length,
                  unsigned char* mac);

// SHA-1 of length bytes of data into a 20-byte digest. SDK_OK or SDK_PARA_ERR.
int sdkSHA1(const unsigned char* data, int length, unsigned char* digest);

SDK_EXTERN_C_END

#endif
