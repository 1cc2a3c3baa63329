// The "powercut" VFS: the host VFS with a memory of unsynced writes (see power_cut_vfs.h).
//
// The model of the disk: a file's bytes as of its last sync are durable; anything written since
// may be lost. Each write remembers the bytes it replaced, each truncation the bytes it cut off,
// and a sync of a file forgets that file's list. After a cut the lists are replayed backwards onto
// the files. The simulated sync does not call fsync: durability here is the model's, which keeps a
// thousand-cut sweep fast.
#include "db/power_cut_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace termsdk::db::powercut {
namespace {

constexpr int kSectorBytes = 512;

struct Change {
  bool truncation = false;
  sqlite3_int64 offset = 0;
  sqlite3_int64 sizeBefore = 0;        // the file's size before the change
  std::vector<unsigned char> before;   // bytes the change replaced or cut off
  std::vector<unsigned char> after;    // bytes a write put there (for tearing)
};

struct State {
  std::mutex mutex;
  Plan plan;
  long syncs = 0;
  bool dead = false;
  // Per host path, the changes since that file's last sync, oldest first.
  std::map<std::string, std::vector<Change>> unsynced;
  // The order files were last changed in, so the newest write can be found for tearing.
  std::vector<std::string> changeOrder;
};

State& state() {
  static State s;
  return s;
}

sqlite3_vfs* g_host = nullptr;
sqlite3_vfs g_vfs;

struct File {
  sqlite3_file base;     // must be first: SQLite sees this
  sqlite3_file* real;    // the host VFS's file, allocated after this struct
  std::string path;      // empty for files whose durability is of no interest (temp files)
};

File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

bool tracked(const File* f) { return !f->path.empty(); }

// Reads up to n bytes at offset through the host file; short at the end of the file.
std::vector<unsigned char> readBytes(sqlite3_file* real, sqlite3_int64 offset, sqlite3_int64 n,
                                     sqlite3_int64 size) {
  std::vector<unsigned char> out;
  if (offset >= size || n <= 0) return out;
  n = std::min(n, size - offset);
  out.resize(static_cast<size_t>(n));
  if (real->pMethods->xRead(real, out.data(), static_cast<int>(n), offset) != SQLITE_OK) out.clear();
  return out;
}

sqlite3_int64 sizeOf(sqlite3_file* real) {
  sqlite3_int64 size = 0;
  if (real->pMethods->xFileSize(real, &size) != SQLITE_OK) return 0;
  return size;
}

void remember(const std::string& path, Change change) {
  State& s = state();
  s.unsynced[path].push_back(std::move(change));
  s.changeOrder.push_back(path);
}

int xClose(sqlite3_file* f) {
  File* file = self(f);
  int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
  file->path.~basic_string();
  return rc;
}

int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return self(f)->real->pMethods->xRead(self(f)->real, buffer, amount, offset);
}

int xWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  File* file = self(f);
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.dead) return SQLITE_IOERR_WRITE;
  if (tracked(file)) {
    Change change;
    change.offset = offset;
    change.sizeBefore = sizeOf(file->real);
    change.before = readBytes(file->real, offset, amount, change.sizeBefore);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    change.after.assign(bytes, bytes + amount);
    remember(file->path, std::move(change));
  }
  return file->real->pMethods->xWrite(file->real, data, amount, offset);
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  File* file = self(f);
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.dead) return SQLITE_IOERR_TRUNCATE;
  if (tracked(file)) {
    Change change;
    change.truncation = true;
    change.offset = size;
    change.sizeBefore = sizeOf(file->real);
    change.before = readBytes(file->real, size, change.sizeBefore - size, change.sizeBefore);
    remember(file->path, std::move(change));
  }
  return file->real->pMethods->xTruncate(file->real, size);
}

int xSync(sqlite3_file* f, int) {
  File* file = self(f);
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.dead) return SQLITE_IOERR_FSYNC;
  ++s.syncs;
  if (s.plan.cutAtSync > 0 && s.syncs >= s.plan.cutAtSync) {
    s.dead = true;   // the power goes while this sync is under way: it never completes
    return SQLITE_IOERR_FSYNC;
  }
  if (tracked(file)) s.unsynced.erase(file->path);
  return SQLITE_OK;
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return self(f)->real->pMethods->xFileSize(self(f)->real, size);
}
int xLock(sqlite3_file* f, int level) { return self(f)->real->pMethods->xLock(self(f)->real, level); }
int xUnlock(sqlite3_file* f, int level) {
  return self(f)->real->pMethods->xUnlock(self(f)->real, level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return self(f)->real->pMethods->xCheckReservedLock(self(f)->real, out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  return self(f)->real->pMethods->xFileControl(self(f)->real, op, arg);
}
int xSectorSize(sqlite3_file* f) { return self(f)->real->pMethods->xSectorSize(self(f)->real); }
int xDeviceCharacteristics(sqlite3_file* f) {
  // Claim nothing about atomic or safe-append writes: the model tears them.
  (void)f;
  return 0;
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return self(f)->real->pMethods->xShmMap(self(f)->real, region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return self(f)->real->pMethods->xShmLock(self(f)->real, offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { self(f)->real->pMethods->xShmBarrier(self(f)->real); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
  return self(f)->real->pMethods->xShmUnmap(self(f)->real, deleteFlag);
}
int xFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;   // no memory-mapped reads: every read goes through xRead
  return SQLITE_OK;
}
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3,           xClose,       xRead,         xWrite,       xTruncate,
    xSync,       xFileSize,    xLock,         xUnlock,      xCheckReservedLock,
    xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
    xShmBarrier, xShmUnmap,    xFetch,        xUnfetch};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = self(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  new (&file->path) std::string();
  int rc = g_host->xOpen(g_host, name, file->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    file->path.~basic_string();
    f->pMethods = nullptr;
    return rc;
  }
  constexpr int kDurable = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL;
  if (name && (flags & kDurable)) file->path = name;
  f->pMethods = &kMethods;
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.dead) return SQLITE_IOERR_DELETE;
    if (name) s.unsynced.erase(name);
  }
  return g_host->xDelete(g_host, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_host->xAccess(g_host, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_host->xFullPathname(g_host, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_host->xDlOpen(g_host, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { g_host->xDlError(g_host, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_host->xDlSym(g_host, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { g_host->xDlClose(g_host, handle); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_host->xRandomness(g_host, n, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return g_host->xSleep(g_host, micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return g_host->xCurrentTime(g_host, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return g_host->xGetLastError(g_host, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return g_host->xCurrentTimeInt64(g_host, out);
}

bool writeAll(int fd, const unsigned char* bytes, size_t n, off_t offset) {
  while (n > 0) {
    ssize_t w = pwrite(fd, bytes, n, offset);
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<size_t>(w);
    offset += w;
  }
  return true;
}

// One unsynced change as the disk may replay it after the cut.
struct Landed {
  std::string path;
  const Change* change;
};

// Puts a kept change on the disk again: a write's bytes, or a truncation's new size.
void redo(int fd, const Change& change) {
  if (change.truncation) {
    if (ftruncate(fd, static_cast<off_t>(change.offset)) != 0) return;
  } else {
    writeAll(fd, change.after.data(), change.after.size(), static_cast<off_t>(change.offset));
  }
}

// Replays the seed's subset of the unsynced changes in a shuffled order over the synced files, and
// for KeepAndTrash fills one sector touched by an unsynced write with garbage.
void landSubset(const State& s, std::mt19937& random) {
  std::vector<Landed> kept, writes;
  for (const auto& [path, changes] : s.unsynced) {
    for (const Change& c : changes) {
      if (random() % 2) kept.push_back({path, &c});
      if (!c.truncation && !c.after.empty()) writes.push_back({path, &c});
    }
  }
  std::shuffle(kept.begin(), kept.end(), random);
  for (const Landed& l : kept) {
    int fd = ::open(l.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    redo(fd, *l.change);
    ::close(fd);
  }
  if (s.plan.fate != Fate::KeepAndTrash || writes.empty()) return;
  const Landed& hit = writes[random() % writes.size()];
  sqlite3_int64 first = hit.change->offset / kSectorBytes;
  sqlite3_int64 last = (hit.change->offset + static_cast<sqlite3_int64>(hit.change->after.size()) - 1) / kSectorBytes;
  sqlite3_int64 sector = first + static_cast<sqlite3_int64>(random() % static_cast<uint32_t>(last - first + 1));
  std::vector<unsigned char> garbage(kSectorBytes);
  for (unsigned char& b : garbage) b = static_cast<unsigned char>(random());
  int fd = ::open(hit.path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  writeAll(fd, garbage.data(), garbage.size(), static_cast<off_t>(sector * kSectorBytes));
  ::close(fd);
}

// Puts one change back as it was before it happened.
void undo(int fd, const Change& change) {
  if (!change.before.empty())
    writeAll(fd, change.before.data(), change.before.size(), static_cast<off_t>(change.offset));
  if (!change.truncation && ftruncate(fd, static_cast<off_t>(change.sizeBefore)) != 0) return;
}

}  // namespace

bool install() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    g_host = sqlite3_vfs_find(nullptr);
    if (!g_host) return;
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_host->szOsFile;
    g_vfs.mxPathname = g_host->mxPathname;
    g_vfs.zName = kVfsName;
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    ok = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
  });
  return ok;
}

void arm(const Plan& plan) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.plan = plan;
  s.syncs = 0;
  s.dead = false;
  s.unsynced.clear();
  s.changeOrder.clear();
}

long syncCount() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.syncs;
}

bool cutHappened() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.dead;
}

void disarm() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.plan.cutAtSync = 0;
  s.dead = false;
}

long applyCut() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The newest unsynced write, if tearing: the only one that may have partly reached the disk.
  const Change* torn = nullptr;
  std::string tornPath;
  if (s.plan.tearLast && s.plan.fate == Fate::UndoAll) {
    for (auto it = s.changeOrder.rbegin(); it != s.changeOrder.rend() && !torn; ++it) {
      auto found = s.unsynced.find(*it);
      if (found == s.unsynced.end() || found->second.empty()) continue;
      const Change& last = found->second.back();
      if (!last.truncation) {
        torn = &last;
        tornPath = *it;
      }
      break;
    }
  }
  long undone = 0;
  for (auto& [path, changes] : s.unsynced) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it, ++undone) undo(fd, *it);
    if (torn && path == tornPath) {
      std::mt19937 random(s.plan.seed);
      size_t sectors = torn->after.size() / kSectorBytes;
      size_t kept = sectors > 0 ? (random() % sectors) * kSectorBytes : 0;
      if (kept > 0) writeAll(fd, torn->after.data(), kept, static_cast<off_t>(torn->offset));
    }
    ::close(fd);
  }
  if (s.plan.fate != Fate::UndoAll) {
    std::mt19937 random(s.plan.seed);
    landSubset(s, random);
  }
  s.unsynced.clear();
  s.changeOrder.clear();
  return undone;
}

}  // namespace termsdk::db::powercut
