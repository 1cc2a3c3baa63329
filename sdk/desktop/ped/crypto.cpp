// DES, retail MAC, check values, PIN block format 0 and SHA-1 on OpenSSL's EVP interface.
#include "ped/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace termsdk::crypto {
namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Expands an 8-, 16- or 24-byte key into the K1 K2 K3 form of three-key triple DES.
void expandKey(const uint8_t* key, size_t keyLength, uint8_t out[24]) {
  // 8 bytes become K K K, and triple DES with equal keys equals single DES. 16 bytes become K1 K2
  // K1.
  if (keyLength == 8) {
    std::memcpy(out, key, 8);
    std::memcpy(out + 8, key, 8);
    std::memcpy(out + 16, key, 8);
  } else if (keyLength == 16) {
    std::memcpy(out, key, 16);
    std::memcpy(out + 16, key, 8);
  } else {
    std::memcpy(out, key, 24);
  }
}

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a non-hex character; parseHex refuses it.
  return -1;
}

bool allDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

void wipe(void* data, size_t length) { OPENSSL_cleanse(data, length); }

bool validDesKeyLength(size_t keyLength) {
  return keyLength == 8 || keyLength == 16 || keyLength == 24;
}

bool desEcb(const uint8_t* key, size_t keyLength, bool encrypt, const uint8_t* in, uint8_t* out,
            size_t length) {
  if (!key || !validDesKeyLength(keyLength) || length % kBlock != 0 || (length && (!in || !out)))
    return false;
  // Empty data succeeds without touching in or out, which may then be null.
  if (length == 0) return true;
  uint8_t full[24];
  expandKey(key, keyLength, full);
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  bool ok = ctx && EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr, full, nullptr,
                                     encrypt ? 1 : 0) == 1;
  // The schedule now lives in the context, so the expanded copy can be wiped at once.
  wipe(full, sizeof full);
  // With padding off, every update of one 8-byte block yields exactly 8 bytes, which the written
  // check requires.
  ok = ok && EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1;
  // Run block by block so that in and out may overlap exactly.
  for (size_t off = 0; ok && off < length; off += kBlock) {
    uint8_t block[kBlock];
    int written = 0;
    ok = EVP_CipherUpdate(ctx.get(), block, &written, in + off, kBlock) == 1 &&
         written == static_cast<int>(kBlock);
    if (ok) std::memcpy(out + off, block, kBlock);
    wipe(block, sizeof block);
  }
  return ok;
}

bool retailMac(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length,
               uint8_t mac[8]) {
  if (!key || !mac || (keyLength != 8 && keyLength != 16) || (length && !data)) return false;
  const uint8_t* left = key;
  const uint8_t* right = keyLength == 16 ? key + 8 : key;
  // The chain is CBC under the left key over the data, so one cipher context (one key schedule)
  // serves every block: a context per block made the MAC the host's largest cost.
  uint8_t full[24];
  // The left half is expanded as a single key, so the CBC pass is single DES.
  expandKey(left, 8, full);
  static const uint8_t kZeroIv[kBlock] = {0};
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, full, kZeroIv) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1;
  wipe(full, sizeof full);
  uint8_t chain[kBlock] = {0};
  uint8_t out[8 * kBlock];
  // The context keeps the CBC state between updates, so feeding up to eight blocks per call
  // continues one chain. chain keeps the last ciphertext block of each call.
  auto encrypt = [&](const uint8_t* in, size_t n) {
    int written = 0;
    ok = EVP_EncryptUpdate(ctx.get(), out, &written, in, static_cast<int>(n)) == 1 &&
         written == static_cast<int>(n);
    if (ok) std::memcpy(chain, out + n - kBlock, kBlock);
  };
  // For 20 bytes: whole is 16, both blocks go in one update, and the last 4 bytes are padded with
  // 4 zeros into a third block.
  size_t whole = length / kBlock * kBlock;
  for (size_t off = 0; ok && off < whole; off += sizeof out) encrypt(data + off, std::min(sizeof out, whole - off));
  // Padding method 1: zeros to a whole number of blocks, and at least one block.
  if (ok && (length > whole || length == 0)) {
    uint8_t last[kBlock] = {0};
    if (length > whole) std::memcpy(last, data + whole, length - whole);
    encrypt(last, kBlock);
    wipe(last, sizeof last);
  }
  wipe(out, sizeof out);
  // The final block is decrypted under the right key and encrypted under the left, in place, since
  // desEcb allows exact overlap.
  ok = ok && desEcb(right, 8, false, chain, chain, kBlock) &&
       desEcb(left, 8, true, chain, chain, kBlock);
  if (ok) std::memcpy(mac, chain, kBlock);
  wipe(chain, sizeof chain);
  return ok;
}

bool checkValue(const uint8_t* key, size_t keyLength, uint8_t* out, size_t checkLength) {
  if (!out || checkLength < 1 || checkLength > kBlock) return false;
  uint8_t block[kBlock] = {0};
  // desEcb also rejects a null key or a bad key length.
  if (!desEcb(key, keyLength, true, block, block, kBlock)) return false;
  std::memcpy(out, block, checkLength);
  return true;
}

bool pinBlockFormat0(const std::string& pan, const std::string& pin, uint8_t out[8]) {
  if (!out || pin.size() < 4 || pin.size() > 12 || !allDigits(pin) || pan.size() < 13 ||
      !allDigits(pan))
    return false;
  std::string pinField = "0";
  // PIN lengths 4 to 12 index '4' to 'c', one hex digit; nibble accepts the lower-case digits.
  pinField += "0123456789abc"[pin.size()];
  pinField += pin;
  pinField.resize(16, 'F');
  // The 12 digits before the last (check) digit: PAN "4000001234567899" gives "0000000123456789".
  // With PIN "1234" ("041234FFFFFFFFFF") the block is 04 12 34 FE DC BA 98 76.
  std::string panField = "0000" + pan.substr(pan.size() - 13, 12);
  for (size_t i = 0; i < kBlock; ++i) {
    int a = (nibble(pinField[2 * i]) << 4) | nibble(pinField[2 * i + 1]);
    int b = (nibble(panField[2 * i]) << 4) | nibble(panField[2 * i + 1]);
    out[i] = static_cast<uint8_t>(a ^ b);
  }
  wipe(pinField.data(), pinField.size());
  return true;
}

bool sha1(const uint8_t* data, size_t length, uint8_t digest[20]) {
  if (!digest || (length && !data)) return false;
  unsigned int size = 0;
  // Empty input may come with a null pointer, so a valid empty buffer is passed instead.
  return EVP_Digest(length ? data : reinterpret_cast<const uint8_t*>(""), length, digest, &size,
                    EVP_sha1(), nullptr) == 1 &&
         size == 20;
}

std::string toHex(const uint8_t* data, size_t length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

bool parseHex(const std::string& hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>((hi << 4) | lo);
  }
  // out is replaced only on success; on failure it keeps its old content.
  out.swap(bytes);
  return true;
}

}  // namespace termsdk::crypto
