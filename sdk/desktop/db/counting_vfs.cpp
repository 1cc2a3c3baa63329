#include "db/counting_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

#include "core/io_counts.h"

namespace termsdk::db::counting {
namespace {

sqlite3_vfs* g_host = nullptr;
sqlite3_vfs g_vfs;

struct File {
  sqlite3_file base;    // must be first: SQLite sees this
  sqlite3_file* real;   // the host VFS's file, allocated after this struct
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const sqlite3_io_methods* m(sqlite3_file* f) { return real(f)->pMethods; }

int xClose(sqlite3_file* f) { return m(f) ? m(f)->xClose(real(f)) : SQLITE_OK; }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return m(f)->xRead(real(f), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return m(f)->xWrite(real(f), b, n, o); }
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return m(f)->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) {
  io::noteSync();
  return m(f)->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return m(f)->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return m(f)->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return m(f)->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return m(f)->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return m(f)->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return m(f)->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return m(f)->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return m(f)->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return m(f)->xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { m(f)->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return m(f)->xShmUnmap(real(f), deleteFlag); }

const sqlite3_io_methods kMethods = {
    2,           xClose,       xRead,       xWrite,      xTruncate,   xSync,
    xFileSize,   xLock,        xUnlock,     xCheckReservedLock,       xFileControl,
    xSectorSize, xDeviceCharacteristics,    xShmMap,     xShmLock,    xShmBarrier,
    xShmUnmap,   nullptr,      nullptr};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  int existed = 1;
  if (name && (flags & SQLITE_OPEN_CREATE)) g_host->xAccess(g_host, name, SQLITE_ACCESS_EXISTS, &existed);
  int rc = g_host->xOpen(g_host, name, file->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    f->pMethods = nullptr;
    return rc;
  }
  if (!existed) io::noteFileCreated();
  f->pMethods = &kMethods;
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (syncDir) io::noteSync();
  return g_host->xDelete(g_host, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_host->xAccess(g_host, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_host->xFullPathname(g_host, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_host->xDlOpen(g_host, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { g_host->xDlError(g_host, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return g_host->xDlSym(g_host, handle, symbol); }
void vfsDlClose(sqlite3_vfs*, void* handle) { g_host->xDlClose(g_host, handle); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_host->xRandomness(g_host, n, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return g_host->xSleep(g_host, micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return g_host->xCurrentTime(g_host, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return g_host->xGetLastError(g_host, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_host->xCurrentTimeInt64(g_host, out); }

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
    g_vfs.zName = "counted";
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
    ok = sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
  });
  return ok;
}

}  // namespace termsdk::db::counting
