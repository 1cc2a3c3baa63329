// The emulated PIN pad: the sdkPED… family over the key store in the terminal root's ped/ folder.
// Clear keys live only in local buffers for the length of one call and are wiped before returning.
#include <sdk/ped.h>

#include <algorithm>
#include <mutex>

#include "core/terminal.h"
#include "ped/crypto.h"
#include "ped/key_store.h"

namespace {

using termsdk::ped::KeyStore;
using termsdk::ped::SlotKind;
namespace crypto = termsdk::crypto;

// One operation at a time, as on the device.
std::mutex& pedMutex() {
  static std::mutex m;
  return m;
}

// A fresh store per call, with an empty folder before the terminal has started, so every read and
// write then fails.
KeyStore store() { return KeyStore(termsdk::terminalStarted() ? termsdk::mapPath("ped") : ""); }

bool validSlot(int index) { return index >= 0 && index < SDK_PED_SLOT_COUNT; }

// A clear key read from a slot, wiped when it goes out of scope.
struct SlotKey {
  uint8_t bytes[termsdk::ped::kMaxKeyLength] = {0};
  size_t length = 0;
  ~SlotKey() { crypto::wipe(bytes, sizeof bytes); }
  // A slot is usable only when it holds 8, 16 or 24 bytes, the DES key lengths.
  bool load(SlotKind kind, int index) {
    return store().read(kind, index, bytes, length) && crypto::validDesKeyLength(length);
  }
  // The part of the key that keyType selects: the first 8 bytes for single DES, all for triple.
  size_t usedLength(int keyType) const { return keyType == SDK_PED_DES_SINGLE ? 8 : length; }
};

int blockOperation(SlotKind kind, int index, int keyType, int direction, const unsigned char* in,
                   unsigned char* out) {
  // Arguments are checked before the lock, so bad calls never wait on another operation.
  if (!validSlot(index) || !in || !out ||
      (keyType != SDK_PED_DES_SINGLE && keyType != SDK_PED_DES_TRIPLE) ||
      (direction != SDK_PED_ENCRYPT && direction != SDK_PED_DECRYPT))
    return SDK_PARA_ERR;
  std::lock_guard<std::mutex> lock(pedMutex());
  SlotKey key;
  if (!key.load(kind, index)) return SDK_ERR;
  return crypto::desEcb(key.bytes, key.usedLength(keyType), direction == SDK_PED_ENCRYPT, in, out,
                        crypto::kBlock)
             ? SDK_OK
             : SDK_ERR;
}

// Runs under the lock its caller holds. The cryptogram is decrypted under the full master key, and
// the working slot is written before any check value reaches the record.
int loadWorkKey(SdkPedWorkKey& record, int checkLength) {
  size_t expected = record.keyType == SDK_PED_DES_SINGLE   ? 8
                    : record.keyType == SDK_PED_DES_TRIPLE ? 16
                                                           : 0;
  // Single needs an 8-byte cryptogram and triple a 16-byte one; any other type or length is
  // refused.
  if (expected == 0 || record.cryptogramLength != static_cast<int>(expected) ||
      !validSlot(record.masterIndex) || !validSlot(record.workIndex))
    return SDK_PARA_ERR;
  SlotKey master;
  if (!master.load(SlotKind::Master, record.masterIndex)) return SDK_ERR;
  uint8_t clear[16];
  bool ok = crypto::desEcb(master.bytes, master.length, false, record.cryptogram, clear, expected);
  uint8_t check[8] = {0};
  ok = ok && crypto::checkValue(clear, expected, check, sizeof check) &&
       store().write(SlotKind::Working, record.workIndex, clear, expected);
  crypto::wipe(clear, sizeof clear);
  if (!ok) return SDK_ERR;
  // checkLength 0 copies nothing; a failed record leaves its checkValue untouched.
  std::copy(check, check + checkLength, record.checkValue);
  crypto::wipe(check, sizeof check);
  return SDK_OK;
}

}  // namespace

extern "C" {

int sdkPEDUpdateTmk(int tmkIndex, int keyType, const unsigned char* key, int /*timeoutMs*/) {
  // Single expects 8 bytes and triple 16; any other type gives 0 and is refused.
  size_t length = keyType == SDK_PED_DES_SINGLE ? 8 : keyType == SDK_PED_DES_TRIPLE ? 16 : 0;
  if (!validSlot(tmkIndex) || !key || length == 0) return SDK_PARA_ERR;
  std::lock_guard<std::mutex> lock(pedMutex());
  return store().write(SlotKind::Master, tmkIndex, key, length) ? SDK_OK : SDK_ERR;
}

int sdkAesUpdateTmk(int tmkIndex, int keyType, const unsigned char* key, int /*timeoutMs*/) {
  if (!validSlot(tmkIndex) || !key || keyType != 0) return SDK_PARA_ERR;
  std::lock_guard<std::mutex> lock(pedMutex());
  // The AES slot always takes 16 bytes, and only type 0 is admitted.
  return store().write(SlotKind::Aes, tmkIndex, key, 16) ? SDK_OK : SDK_ERR;
}

int sdkPEDUpdateWk(SdkPedWorkKey* keys, int count, int /*timeoutMs*/, int checkLength) {
  if (!keys || count <= 0 || checkLength < 0 || checkLength > 8) return SDK_PARA_ERR;
  std::lock_guard<std::mutex> lock(pedMutex());
  // Records are loaded in order and the first failure stops the loop; slots written before it keep
  // their new keys.
  for (int i = 0; i < count; ++i) {
    int result = loadWorkKey(keys[i], checkLength);
    if (result != SDK_OK) return result;
  }
  return SDK_OK;
}

int sdkPEDTmkDes(int tmkIndex, int keyType, int direction, const unsigned char* in,
                 unsigned char* out) {
  return blockOperation(SlotKind::Master, tmkIndex, keyType, direction, in, out);
}

int sdkPEDWkDes(int wkIndex, int keyType, int direction, const unsigned char* in,
                unsigned char* out) {
  return blockOperation(SlotKind::Working, wkIndex, keyType, direction, in, out);
}

int sdkPEDCalcMac(int wkIndex, int method, int keyType, const unsigned char* data, int length,
                  unsigned char* mac) {
  if (!validSlot(wkIndex) || method != SDK_PED_MAC_RETAIL || !mac || length < 0 ||
      (length > 0 && !data) || (keyType != SDK_PED_DES_SINGLE && keyType != SDK_PED_DES_TRIPLE))
    return SDK_PARA_ERR;
  std::lock_guard<std::mutex> lock(pedMutex());
  SlotKey key;
  // retailMac takes only 8- or 16-byte keys, so a 24-byte slot is an error here.
  if (!key.load(SlotKind::Working, wkIndex) || key.length > 16) return SDK_ERR;
  return crypto::retailMac(key.bytes, key.usedLength(keyType), data, static_cast<size_t>(length),
                           mac)
             ? SDK_OK
             : SDK_ERR;
}

int sdkSHA1(const unsigned char* data, int length, unsigned char* digest) {
  if (!digest || length < 0 || (length > 0 && !data)) return SDK_PARA_ERR;
  // No key is involved, so no lock is taken; a digest failure is reported as SDK_PARA_ERR.
  return crypto::sha1(data, static_cast<size_t>(length), digest) ? SDK_OK : SDK_PARA_ERR;
}

}  // extern "C"
