// The PIN pad's key slots on disk: one small file per filled slot in a folder that only the owner
// may open. Each write goes to a fresh 0600 temporary file that is synced and renamed over the
// slot, so a power cut leaves either the old key or the new one, never half a key.
#ifndef TERMSDK_PED_KEY_STORE_H
#define TERMSDK_PED_KEY_STORE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace termsdk::ped {

enum class SlotKind { Master, Working, Aes };

constexpr size_t kMaxKeyLength = 32;

class KeyStore {
 public:
  explicit KeyStore(std::string folder) : folder_(std::move(folder)) {}

  // False when the slot cannot be written (folder not creatable, disk error, bad arguments).
  bool write(SlotKind kind, int index, const uint8_t* key, size_t length);
  // Reads a slot's key into key (kMaxKeyLength bytes); length receives its size. False when the
  // slot holds nothing readable.
  bool read(SlotKind kind, int index, uint8_t* key, size_t& length) const;

  std::string slotPath(SlotKind kind, int index) const;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace termsdk::ped

#endif
