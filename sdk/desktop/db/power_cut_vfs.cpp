// The "powercut" VFS: its parent VFS with a memory of unsynced writes (see power_cut_vfs.h).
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

#include "db/vfs_shim.h"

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

struct File {
  shim::File shim;    // must be first: SQLite sees its base; the parent's file follows this struct
  std::string path;   // empty for files whose durability is of no interest (temp files)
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
  int rc = file->shim.real->pMethods ? file->shim.real->pMethods->xClose(file->shim.real) : SQLITE_OK;
  file->path.~basic_string();
  return rc;
}

int xWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  File* file = self(f);
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.dead) return SQLITE_IOERR_WRITE;
  if (tracked(file)) {
    Change change;
    change.offset = offset;
    change.sizeBefore = sizeOf(file->shim.real);
    change.before = readBytes(file->shim.real, offset, amount, change.sizeBefore);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    change.after.assign(bytes, bytes + amount);
    remember(file->path, std::move(change));
  }
  return file->shim.real->pMethods->xWrite(file->shim.real, data, amount, offset);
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
    change.sizeBefore = sizeOf(file->shim.real);
    change.before = readBytes(file->shim.real, size, change.sizeBefore - size, change.sizeBefore);
    remember(file->path, std::move(change));
  }
  return file->shim.real->pMethods->xTruncate(file->shim.real, size);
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

int xDeviceCharacteristics(sqlite3_file* f) {
  // Claim nothing about atomic or safe-append writes: the model tears them.
  (void)f;
  return 0;
}
int xFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;   // no memory-mapped reads: every read goes through xRead
  return SQLITE_OK;
}
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = [] {
  sqlite3_io_methods methods = shim::forwardingMethods();
  methods.iVersion = 3;
  methods.xClose = xClose;
  methods.xWrite = xWrite;
  methods.xTruncate = xTruncate;
  methods.xSync = xSync;
  methods.xDeviceCharacteristics = xDeviceCharacteristics;
  methods.xFetch = xFetch;
  methods.xUnfetch = xUnfetch;
  return methods;
}();

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = self(f);
  int rc = shim::openParent(vfs, name, f, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  new (&file->path) std::string();
  constexpr int kDurable = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL;
  if (name && (flags & kDurable)) file->path = name;
  f->pMethods = &kMethods;
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.dead) return SQLITE_IOERR_DELETE;
    if (name) s.unsynced.erase(name);
  }
  sqlite3_vfs* parent = shim::parentOf(vfs);
  return parent->xDelete(parent, name, syncDir);
}

shim::Layer g_layer{kVfsName, sizeof(File), vfsOpen, vfsDelete, false};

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

bool install(const char* parentName) { return shim::install(g_layer, parentName); }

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
