// The PIN pad layer: key slots, check values, the PIN block, message MACs, the logon check and the
// default keys derived from the serial number. Every operation passes the PIN pad's result code on
// (1 success) unless its comment says otherwise. No clear key, PIN or PIN block reaches the trace.
#ifndef PAYTERM_SECURITY_PINPAD_H
#define PAYTERM_SECURITY_PINPAD_H

// Key slots.
#define MASTER_INDEX 0     // terminal master key; every DES working key arrives under it
#define MAC_INDEX 1        // working key: MAC of host messages
#define PIN_INDEX 2        // working key: PIN block encryption
#define DTK_INDEX 3        // working key: data sent by the host (voucher PINs)
#define PSK_INDEX 10       // master key written at start-up; nothing uses it afterwards
#define AES_TMK_IDX 11     // AES key written at start-up; nothing uses it afterwards

#define KCV_LENGTH 3       // bytes of a check value that count (kept in 4-byte slots)

// Master keys in clear: 8 bytes single DES, any other length (16) triple DES. Pauses 1 s after.
int writeMasterKey(int slot, int keyLength, const unsigned char* key);
int writeAesMasterKey(int slot, const unsigned char* key);
// A working key as its cryptogram under master slot 0; on 1 the first 3 check-value bytes go to kcv.
int writeWorkingKeyEx(int slot, int keyLength, const unsigned char* cryptogram, unsigned char* kcv);
// One 8-byte block through a master slot. keyType and direction are the PIN pad's.
int calcDesTMK(int slot, int keyType, int direction, const unsigned char* in, unsigned char* out);

// The 8-byte MAC of data under MAC_INDEX: 0 on success, else the PIN pad's code.
int getMac(const unsigned char* data, int length, int macKeyLength, unsigned char* mac);

// The clear ISO 9564 format 0 block of a PAN and a PIN (no key involved). 0 on success; -1 for a
// PAN shorter than 13 characters or a PIN that is not 4 to 12 digits.
int formatPinBlock(const char* pan, int panLength, const char* pin, unsigned char* block);
// The encrypted PIN block under PIN_INDEX; the PIN pad's code (1 success). A PAN shorter than 13
// characters or a bad PIN gives -1 without touching the PIN pad.
int getPinBlock(const char* pan, int panLength, const char* pin, unsigned char* pinBlock);

// 1 when the PIN key is unusable (still the clearing key, or missing) and a logon is due, else 0.
int checkForceLogon();
// Writes the clearing key into the working slots (and the master slot unless keepMaster) and saves
// the new check values in config. SDK_OK when every write was done, otherwise the first failure.
int clearKeys(int keepMaster);
// kind 0: check value of a master slot, 1: of a working slot. 0 on success (3 bytes in kcv, the
// fourth zero), -1 on failure or an unknown kind (kcv zeroed).
int generateKCV(int kind, int slot, unsigned char* kcv);
// Keys A and B of a serial number (16 bytes each, equal halves). Always 0.
int generateDefaultKeys(const char* serialNumber, unsigned char* keyA, unsigned char* keyB);
// Writes the serial number's default keys: master = A, MAC key = A, PIN key = B, data key from a
// zero cryptogram. 1 on success, else the failing step's code.
int injectMasterKeyFormulla();

// The start-up step: writes the built-in keys into PSK_INDEX and AES_TMK_IDX with a 100 ms pause
// after each. Results are traced only; start-up goes on whatever they are.
void writeStartupDefaultKeys();

#endif
