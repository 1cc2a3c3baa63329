/*
 * Layers a VFS over a parent through the shim. Opens and deletes go to the parent, and each file's
 * methods forward everything except xSync, which counts a sync first. Files created by an open and
 * directory syncs on delete are counted too.
 */
#include "db/counting_vfs.h"

#include <sqlite3.h>

#include "core/io_counts.h"
#include "db/vfs_shim.h"

namespace termsdk::db::counting {
namespace {

int xSync(sqlite3_file* f, int flags) {
  io::noteSync();
  sqlite3_file* real = shim::realOf(f);
  return real->pMethods->xSync(real, flags);
}

const sqlite3_io_methods kMethods = [] {
  sqlite3_io_methods methods = shim::forwardingMethods();
  methods.xSync = xSync;
  return methods;
}();

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_vfs* parent = shim::parentOf(vfs);
  int existed = 1;
  // existed starts at 1, so a file counts as created only when a creating open first found it
  // absent.
  if (name && (flags & SQLITE_OPEN_CREATE)) parent->xAccess(parent, name, SQLITE_ACCESS_EXISTS, &existed);
  int rc = shim::openParent(vfs, name, f, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  if (!existed) io::noteFileCreated();
  f->pMethods = &kMethods;
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  if (syncDir) io::noteSync();
  sqlite3_vfs* parent = shim::parentOf(vfs);
  return parent->xDelete(parent, name, syncDir);
}

shim::Layer g_layer{kVfsName, sizeof(shim::File), vfsOpen, vfsDelete, true};

}  // namespace

bool install(const char* parentName) { return shim::install(g_layer, parentName); }

}  // namespace termsdk::db::counting
