/*
 * Keeps each key slot as one file in the store's folder, named from its kind and a two-digit
 * index. write validates the slot, makes sure the folder exists with owner-only rights, and hands
 * the bytes to writeFileAtomically. read opens the file without following links and accepts only 1
 * to kMaxKeyLength bytes.
 */
#include "ped/key_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/atomic_file.h"
#include "ped/crypto.h"
#include <sdk/ped.h>

namespace termsdk::ped {
namespace {

const char* prefix(SlotKind kind) {
  switch (kind) {
    case SlotKind::Master: return "tmk";
    case SlotKind::Working: return "wk";
    case SlotKind::Aes: return "aes";
  }
  return "x";
}

bool ensureFolder(const std::string& folder) {
  // An existing path is accepted here; the stat below checks that it is a directory.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // A folder made by someone else with looser rights is tightened, never trusted as it is.
  return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

std::string KeyStore::slotPath(SlotKind kind, int index) const {
  char name[16];
  // Master slot 3 becomes "tmk03.key".
  std::snprintf(name, sizeof name, "%s%02d.key", prefix(kind), index);
  return folder_ + "/" + name;
}

bool KeyStore::write(SlotKind kind, int index, const uint8_t* key, size_t length) {
  if (index < 0 || index >= SDK_PED_SLOT_COUNT || !key || length == 0 || length > kMaxKeyLength)
    return false;
  // An empty folder name refuses writing outright.
  if (folder_.empty() || !ensureFolder(folder_)) return false;
  // Straight from the caller's buffer: no copy of the key is left in memory to wipe.
  return writeFileAtomically(slotPath(kind, index), [key, length](int fd) { return writeAllTo(fd, key, length); });
}

bool KeyStore::read(SlotKind kind, int index, uint8_t* key, size_t& length) const {
  length = 0;
  if (index < 0 || index >= SDK_PED_SLOT_COUNT || !key || folder_.empty()) return false;
  int fd = ::open(slotPath(kind, index).c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  // One byte more than the longest key lets an over-long file be detected and refused.
  uint8_t buffer[kMaxKeyLength + 1];
  size_t got = 0;
  while (got < sizeof buffer) {
    ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bool ok = got > 0 && got <= kMaxKeyLength;
  if (ok) {
    std::copy(buffer, buffer + got, key);
    length = got;
  }
  // The stack copy is wiped on every path, success or not.
  crypto::wipe(buffer, sizeof buffer);
  return ok;
}

}  // namespace termsdk::ped
