// The PIN pad's cryptography on OpenSSL libcrypto, shared by the emulated PIN pad, paytool and the
// acquirer simulator so that both ends of the line compute keys, PIN blocks and MACs the same way.
//
// DES keys are 8 (single), 16 (two-key triple) or 24 bytes (three-key triple). Single DES is run as
// triple DES with three equal keys, so no legacy OpenSSL provider is needed. Every function wipes
// the key schedules and intermediate buffers it made; the caller wipes its own keys (wipe()).
#ifndef TERMSDK_PED_CRYPTO_H
#define TERMSDK_PED_CRYPTO_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace termsdk::crypto {

constexpr size_t kBlock = 8;

// True for the DES key lengths above.
bool validDesKeyLength(size_t keyLength);

// ECB encryption or decryption of length bytes (a multiple of 8) under a DES key. in and out may
// be the same buffer. False for a bad key length, a bad data length or an OpenSSL failure.
bool desEcb(const uint8_t* key, size_t keyLength, bool encrypt, const uint8_t* in, uint8_t* out,
            size_t length);

// The retail MAC (ISO 9797-1 MAC algorithm 3, padding method 1): zero padding to a multiple of 8
// bytes (one zero block for empty data), CBC single DES under the left key half, then the last
// block decrypted under the right half and encrypted under the left. An 8-byte key is used as both
// halves, which makes this the plain CBC-MAC.
bool retailMac(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length,
               uint8_t mac[8]);

// Key check value: the first checkLength (1 to 8) bytes of eight zero bytes encrypted under the key.
bool checkValue(const uint8_t* key, size_t keyLength, uint8_t* out, size_t checkLength);

// The clear PIN block of ISO 9564 format 0: "0", the PIN length as one hex digit, the PIN, 'F' to
// 16 nibbles; XOR "0000" and the 12 PAN digits before the check digit. False when the PIN is not 4
// to 12 digits or the PAN is not at least 13 digits.
bool pinBlockFormat0(const std::string& pan, const std::string& pin, uint8_t out[8]);

// SHA-1 digest (20 bytes).
bool sha1(const uint8_t* data, size_t length, uint8_t digest[20]);

// Clears a buffer that held a secret in a way the compiler may not remove.
void wipe(void* data, size_t length);

// Hex text for the tools: upper case; parseHex accepts either case and refuses odd lengths and
// non-hex characters.
std::string toHex(const uint8_t* data, size_t length);
bool parseHex(const std::string& hex, std::string& out);

}  // namespace termsdk::crypto

#endif
