// DES, retail MAC, check values, PIN block format 0 and SHA-1 on OpenSSL's EVP interface.
#include "ped/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace termsdk::crypto {
namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Expands an 8-, 16- or 24-byte key into the K1 K2 K3 form of three-key triple DES.
void expandKey(const uint8_t* key, size_t keyLength, uint8_t out[24]) {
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

namespace {

// Triple DES in ECB under one key and direction, set up once for as many blocks as a caller has:
// a MAC runs one block at a time, and setting up a cipher (fetching it, the key schedule) costs
// far more than a block.
class EcbCipher {
 public:
  EcbCipher(const uint8_t* key, size_t keyLength, bool encrypt) : ctx_(EVP_CIPHER_CTX_new()) {
    static EVP_CIPHER* const kCipher = EVP_CIPHER_fetch(nullptr, "DES-EDE3-ECB", nullptr);
    uint8_t full[24];
    expandKey(key, keyLength, full);
    ok_ = ctx_ && kCipher && EVP_CipherInit_ex(ctx_.get(), kCipher, nullptr, full, nullptr, encrypt ? 1 : 0) == 1;
    wipe(full, sizeof full);
    ok_ = ok_ && EVP_CIPHER_CTX_set_padding(ctx_.get(), 0) == 1;
  }

  // Block by block, so that in and out may overlap exactly.
  bool apply(const uint8_t* in, uint8_t* out, size_t length) {
    for (size_t off = 0; ok_ && off < length; off += kBlock) {
      uint8_t block[kBlock];
      int written = 0;
      ok_ = EVP_CipherUpdate(ctx_.get(), block, &written, in + off, kBlock) == 1 &&
            written == static_cast<int>(kBlock);
      if (ok_) std::memcpy(out + off, block, kBlock);
      wipe(block, sizeof block);
    }
    return ok_;
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx_;
  bool ok_ = false;
};

}  // namespace

bool desEcb(const uint8_t* key, size_t keyLength, bool encrypt, const uint8_t* in, uint8_t* out,
            size_t length) {
  if (!key || !validDesKeyLength(keyLength) || length % kBlock != 0 || (length && (!in || !out)))
    return false;
  if (length == 0) return true;
  return EcbCipher(key, keyLength, encrypt).apply(in, out, length);
}

bool retailMac(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length,
               uint8_t mac[8]) {
  if (!key || !mac || (keyLength != 8 && keyLength != 16) || (length && !data)) return false;
  const uint8_t* left = key;
  const uint8_t* right = keyLength == 16 ? key + 8 : key;
  EcbCipher encryptLeft(left, 8, true);
  uint8_t chain[kBlock] = {0};
  bool ok = true;
  // Padding method 1: zeros to a whole number of blocks, and at least one block.
  size_t blocks = length == 0 ? 1 : (length + kBlock - 1) / kBlock;
  for (size_t b = 0; ok && b < blocks; ++b) {
    for (size_t i = 0; i < kBlock; ++i) {
      size_t at = b * kBlock + i;
      chain[i] ^= at < length ? data[at] : 0;
    }
    ok = encryptLeft.apply(chain, chain, kBlock);
  }
  ok = ok && EcbCipher(right, 8, false).apply(chain, chain, kBlock) && encryptLeft.apply(chain, chain, kBlock);
  if (ok) std::memcpy(mac, chain, kBlock);
  wipe(chain, sizeof chain);
  return ok;
}

bool checkValue(const uint8_t* key, size_t keyLength, uint8_t* out, size_t checkLength) {
  if (!out || checkLength < 1 || checkLength > kBlock) return false;
  uint8_t block[kBlock] = {0};
  if (!desEcb(key, keyLength, true, block, block, kBlock)) return false;
  std::memcpy(out, block, checkLength);
  return true;
}

bool pinBlockFormat0(const std::string& pan, const std::string& pin, uint8_t out[8]) {
  if (!out || pin.size() < 4 || pin.size() > 12 || !allDigits(pin) || pan.size() < 13 ||
      !allDigits(pan))
    return false;
  std::string pinField = "0";
  pinField += "0123456789abc"[pin.size()];
  pinField += pin;
  pinField.resize(16, 'F');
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
  out.swap(bytes);
  return true;
}

}  // namespace termsdk::crypto
