#include "keys.h"

// The host's MACs and PIN checks run on the low-level DES calls: through EVP, single DES is only
// reached as triple DES with three equal keys (three times the rounds) and every call fetches a
// cipher and allocates a context, which made them the host's largest cost under load.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

#include "ped/crypto.h"
#include "security/pinpad.h"

namespace acquirer {

namespace crypto = termsdk::crypto;

namespace {

// DES keys carry odd parity, as a PIN pad's key generator makes them.
void setOddParity(std::uint8_t* key, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    std::uint8_t b = key[i] & 0xFE;
    int ones = __builtin_popcount(b);
    key[i] = b | (ones % 2 == 0 ? 1 : 0);
  }
}

bool decryptUnder(const std::uint8_t master[16], const std::uint8_t cryptogram[16], std::uint8_t out[16]) {
  return crypto::desEcb(master, 16, false, cryptogram, out, 16);
}

}  // namespace

void injectedKeys(const std::string& serial, std::uint8_t master[16], KeySet& keys) {
  std::uint8_t a[16], b[16];
  generateDefaultKeys(serial.c_str(), a, b);
  std::memcpy(master, a, 16);
  // The injection writes the MAC key as A encrypted under the master key A, the PIN key as the
  // cryptogram B and the data key as a zero cryptogram; the PIN pad decrypts each under A.
  std::memcpy(keys.mac, a, 16);
  decryptUnder(a, b, keys.pin);
  std::uint8_t zeros[16] = {0};
  decryptUnder(a, zeros, keys.data);
  crypto::wipe(a, sizeof a);
  crypto::wipe(b, sizeof b);
}

bool newWorkingKeys(const std::uint8_t master[16], KeySet& clear, KeySet& cryptograms) {
  for (std::uint8_t* key : {clear.mac, clear.pin, clear.data}) {
    if (RAND_bytes(key, 16) != 1) return false;
    setOddParity(key, 16);
  }
  return crypto::desEcb(master, 16, true, clear.mac, cryptograms.mac, 16) &&
         crypto::desEcb(master, 16, true, clear.pin, cryptograms.pin, 16) &&
         crypto::desEcb(master, 16, true, clear.data, cryptograms.data, 16);
}

namespace {

// The key schedules of a double-length key's halves, wiped when they go out of scope.
struct Schedules {
  DES_key_schedule left, right;
  explicit Schedules(const std::uint8_t key[16]) {
    DES_cblock half;
    std::memcpy(half, key, 8);
    DES_set_key_unchecked(&half, &left);
    std::memcpy(half, key + 8, 8);
    DES_set_key_unchecked(&half, &right);
    crypto::wipe(half, sizeof half);
  }
  ~Schedules() { crypto::wipe(this, sizeof *this); }
  Schedules(const Schedules&) = delete;
  Schedules& operator=(const Schedules&) = delete;
};

}  // namespace

bool macOf(const std::uint8_t key[16], const std::uint8_t* data, size_t length, std::uint8_t mac[8]) {
  if (!key || !mac || (length && !data)) return false;
  Schedules k(key);
  // CBC under the left half over the data padded with zeros to whole blocks (at least one), then
  // the last block decrypted under the right half and encrypted under the left.
  DES_cblock chain = {0};
  if (length == 0) {
    DES_ecb_encrypt(&chain, &chain, &k.left, DES_ENCRYPT);
  } else {
    // One call per chunk rather than one per block; the call pads a last short block with zeros and
    // leaves the last block of the chain in chain.
    unsigned char out[512];
    for (size_t at = 0; at < length; at += sizeof out) {
      size_t n = std::min(sizeof out, length - at);
      DES_ncbc_encrypt(data + at, out, static_cast<long>(n), &k.left, &chain, DES_ENCRYPT);
    }
    crypto::wipe(out, sizeof out);
  }
  DES_ecb_encrypt(&chain, &chain, &k.right, DES_DECRYPT);
  DES_ecb_encrypt(&chain, &chain, &k.left, DES_ENCRYPT);
  std::memcpy(mac, chain, 8);
  crypto::wipe(chain, sizeof chain);
  return true;
}

bool pinMatches(const std::uint8_t pinKey[16], const std::uint8_t block[8], const std::string& pan,
                const std::string& pin) {
  Schedules k(pinKey);
  DES_cblock clear;
  std::uint8_t expected[8];
  std::memcpy(clear, block, 8);
  DES_ecb3_encrypt(&clear, &clear, &k.left, &k.right, &k.left, DES_DECRYPT);
  bool ok = crypto::pinBlockFormat0(pan, pin, expected) && std::memcmp(clear, expected, 8) == 0;
  crypto::wipe(clear, sizeof clear);
  crypto::wipe(expected, sizeof expected);
  return ok;
}

std::string keysToText(const TerminalKeys& k) {
  std::string out = k.hasPrevious ? "2:" : "1:";
  for (const KeySet* set : {&k.current, &k.previous})
    for (const std::uint8_t* key : {set->mac, set->pin, set->data}) out += crypto::toHex(key, 16);
  return out;
}

bool keysFromText(const std::string& text, TerminalKeys& k) {
  std::string bytes;
  if (text.size() < 2 || (text[0] != '1' && text[0] != '2') || text[1] != ':' ||
      !crypto::parseHex(text.substr(2), bytes) || bytes.size() != 96)
    return false;
  k.hasPrevious = text[0] == '2';
  const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (KeySet* set : {&k.current, &k.previous})
    for (std::uint8_t* key : {set->mac, set->pin, set->data}) {
      std::memcpy(key, p, 16);
      p += 16;
    }
  crypto::wipe(bytes.data(), bytes.size());
  return true;
}

void KeyBook::load(const std::string& terminal, const TerminalKeys& keys) {
  std::lock_guard<std::mutex> lock(mutex_);
  keys_[terminal] = keys;
}

int KeyBook::candidates(const std::string& terminal, const std::string& serial, KeySet out[3]) {
  int n = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = keys_.find(terminal);
    // Keys stored for another serial number belong to a terminal that was replaced.
    if (it != keys_.end() && it->second.serial == serial) {
      out[n++] = it->second.current;
      if (it->second.hasPrevious) out[n++] = it->second.previous;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = injected_.find(serial);
  if (it == injected_.end()) {
    // Derived once per serial number: a hash and two decryptions per request add up under load.
    if (injected_.size() >= kInjectedCacheLimit) {
      for (auto& entry : injected_) crypto::wipe(&entry.second, sizeof entry.second);
      injected_.clear();
    }
    std::uint8_t master[16];
    KeySet keys;
    injectedKeys(serial, master, keys);
    it = injected_.emplace(serial, keys).first;
    crypto::wipe(master, sizeof master);
    crypto::wipe(&keys, sizeof keys);
  }
  out[n++] = it->second;
  return n;
}

TerminalKeys KeyBook::rotate(const std::string& terminal, const std::string& serial,
                             const KeySet& heldNow, const KeySet& fresh) {
  std::lock_guard<std::mutex> lock(mutex_);
  TerminalKeys& k = keys_[terminal];
  k.serial = serial;
  // The keys that verified the logon are the ones the terminal keeps if it never takes the answer.
  k.previous = heldNow;
  k.hasPrevious = true;
  k.current = fresh;
  return k;
}

}  // namespace acquirer
