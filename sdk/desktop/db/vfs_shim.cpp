// The forwarding calls of the VFS layers (see vfs_shim.h).
#include "db/vfs_shim.h"

#include <cstring>

namespace termsdk::db::shim {
namespace {

// The parent's method table is read from the parent's file behind f, not from f itself; only
// xClose below allows it to be null.
const sqlite3_io_methods* m(sqlite3_file* f) { return realOf(f)->pMethods; }

// A parent file without methods is not closed, and xClose reports SQLITE_OK without making any
// call.
int xClose(sqlite3_file* f) { return m(f) ? m(f)->xClose(realOf(f)) : SQLITE_OK; }
// Each forwarder hands the parent its own file (realOf), never the layer's file, so the parent
// only ever sees the struct it opened.
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return m(f)->xRead(realOf(f), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return m(f)->xWrite(realOf(f), b, n, o); }
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return m(f)->xTruncate(realOf(f), size); }
int xSync(sqlite3_file* f, int flags) { return m(f)->xSync(realOf(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return m(f)->xFileSize(realOf(f), size); }
int xLock(sqlite3_file* f, int level) { return m(f)->xLock(realOf(f), level); }
int xUnlock(sqlite3_file* f, int level) { return m(f)->xUnlock(realOf(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return m(f)->xCheckReservedLock(realOf(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return m(f)->xFileControl(realOf(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return m(f)->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return m(f)->xDeviceCharacteristics(realOf(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return m(f)->xShmMap(realOf(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return m(f)->xShmLock(realOf(f), offset, n, flags); }
// xShmBarrier returns nothing, so there is no result to pass back.
void xShmBarrier(sqlite3_file* f) { m(f)->xShmBarrier(realOf(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return m(f)->xShmUnmap(realOf(f), deleteFlag); }

// The VFS-level forwarders pass parentOf(v) as the VFS argument, so the parent reads its own
// pAppData and never the layer's.
int vfsDelete(sqlite3_vfs* v, const char* name, int syncDir) { return parentOf(v)->xDelete(parentOf(v), name, syncDir); }
int vfsAccess(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return parentOf(v)->xAccess(parentOf(v), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return parentOf(v)->xFullPathname(parentOf(v), name, n, out);
}
void* vfsDlOpen(sqlite3_vfs* v, const char* name) { return parentOf(v)->xDlOpen(parentOf(v), name); }
void vfsDlError(sqlite3_vfs* v, int n, char* out) { parentOf(v)->xDlError(parentOf(v), n, out); }
// Returns a function pointer; the declarator spells out the sqlite3_vfs xDlSym signature.
void (*vfsDlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) {
  return parentOf(v)->xDlSym(parentOf(v), handle, symbol);
}
void vfsDlClose(sqlite3_vfs* v, void* handle) { parentOf(v)->xDlClose(parentOf(v), handle); }
int vfsRandomness(sqlite3_vfs* v, int n, char* out) { return parentOf(v)->xRandomness(parentOf(v), n, out); }
int vfsSleep(sqlite3_vfs* v, int micros) { return parentOf(v)->xSleep(parentOf(v), micros); }
int vfsCurrentTime(sqlite3_vfs* v, double* out) { return parentOf(v)->xCurrentTime(parentOf(v), out); }
int vfsGetLastError(sqlite3_vfs* v, int n, char* out) { return parentOf(v)->xGetLastError(parentOf(v), n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
  return parentOf(v)->xCurrentTimeInt64(parentOf(v), out);
}

}  // namespace

// The table is zeroed first, so every entry past version 2 (the memory-mapped fetch calls) stays
// null. It is returned by value, and a layer overwrites the entries it changes.
sqlite3_io_methods forwardingMethods() {
  sqlite3_io_methods methods;
  std::memset(&methods, 0, sizeof methods);
  methods.iVersion = 2;
  methods.xClose = xClose;
  methods.xRead = xRead;
  methods.xWrite = xWrite;
  methods.xTruncate = xTruncate;
  methods.xSync = xSync;
  methods.xFileSize = xFileSize;
  methods.xLock = xLock;
  methods.xUnlock = xUnlock;
  methods.xCheckReservedLock = xCheckReservedLock;
  methods.xFileControl = xFileControl;
  methods.xSectorSize = xSectorSize;
  methods.xDeviceCharacteristics = xDeviceCharacteristics;
  methods.xShmMap = xShmMap;
  methods.xShmLock = xShmLock;
  methods.xShmBarrier = xShmBarrier;
  methods.xShmUnmap = xShmUnmap;
  return methods;
}

// Holding layer.mutex makes concurrent installs of the same layer register it once, with one
// parent.
bool install(Layer& layer, const char* parentName) {
  std::lock_guard<std::mutex> lock(layer.mutex);
  // When already installed, this is true only for the same parent name; a null or different name
  // gives false, and nothing is registered again.
  if (!layer.installedOver.empty()) return parentName && layer.installedOver == parentName;
  sqlite3_vfs* parent = parentName ? sqlite3_vfs_find(parentName) : nullptr;
  if (!parent) return false;
  sqlite3_vfs& v = layer.vfs;
  // Zeroing leaves every field that is not set below null.
  std::memset(&v, 0, sizeof v);
  v.iVersion = 2;
  // Each file holds the layer's struct followed by the parent's file. For example, fileBytes 24
  // and a parent szOsFile of 120 make 144 bytes, with the parent's file at offset 24.
  v.szOsFile = static_cast<int>(layer.fileBytes) + parent->szOsFile;
  v.mxPathname = parent->mxPathname;
  v.zName = layer.name;
  // parentOf reads the parent back from here.
  v.pAppData = parent;
  v.xOpen = layer.open;
  // Without a replacement, deletion goes to the parent.
  v.xDelete = layer.remove ? layer.remove : vfsDelete;
  v.xAccess = vfsAccess;
  v.xFullPathname = vfsFullPathname;
  v.xDlOpen = vfsDlOpen;
  v.xDlError = vfsDlError;
  v.xDlSym = vfsDlSym;
  v.xDlClose = vfsDlClose;
  v.xRandomness = vfsRandomness;
  v.xSleep = vfsSleep;
  v.xCurrentTime = vfsCurrentTime;
  v.xGetLastError = vfsGetLastError;
  v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
  // Registration failures return before installedOver is set, so a later install can try again.
  if (sqlite3_vfs_register(&v, layer.makeDefault ? 1 : 0) != SQLITE_OK) return false;
  layer.installedOver = parentName;
  return true;
}

int openParent(sqlite3_vfs* layer, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  // The difference of the two szOsFile values equals the layer's fileBytes set in install, so this
  // finds the parent's file without needing the Layer.
  const int fileBytes = layer->szOsFile - parentOf(layer)->szOsFile;
  // f must be the start of a file of this layer, beginning with File.
  file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + fileBytes);
  int rc = parentOf(layer)->xOpen(parentOf(layer), name, file->real, flags, outFlags);
  // The layer's file gets no methods, so SQLite does not call its xClose on a failed open.
  if (rc != SQLITE_OK) f->pMethods = nullptr;
  return rc;
}

}  // namespace termsdk::db::shim
