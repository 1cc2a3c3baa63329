// The forwarding base of the database's VFS layers (counting_vfs, power_cut_vfs): a layer is a VFS
// that forwards every call to a parent VFS it names, and replaces only the calls it changes. The
// parent is found by name when the layer is installed, never taken as whatever VFS is the default
// at that moment, so the order in which layers are installed cannot change which one wraps which.
#ifndef TERMSDK_DB_VFS_SHIM_H
#define TERMSDK_DB_VFS_SHIM_H

#include <sqlite3.h>

#include <cstddef>
#include <mutex>
#include <string>

namespace termsdk::db::shim {

// SQLite's own OS layer on this host: the bottom of every stack of layers.
inline constexpr const char* kHostVfsName = "unix";

// The head of every layer's file. SQLite sees `base`; `real` is the parent's file, which lives in
// the same allocation right after the layer's own file struct.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
};

inline sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
inline sqlite3_vfs* parentOf(sqlite3_vfs* layer) { return static_cast<sqlite3_vfs*>(layer->pAppData); }

// Methods (version 2: no memory-mapped reads) that forward every call to the parent's file; a layer
// copies them and replaces those it changes.
sqlite3_io_methods forwardingMethods();

// One layer: what it replaces of the parent's calls, and its registration.
struct Layer {
  using Open = int (*)(sqlite3_vfs*, const char* name, sqlite3_file*, int flags, int* outFlags);
  using Remove = int (*)(sqlite3_vfs*, const char* name, int syncDir);
  Layer(const char* name, size_t fileBytes, Open open, Remove remove, bool makeDefault)
      : name(name), fileBytes(fileBytes), open(open), remove(remove), makeDefault(makeDefault) {}

  const char* name;
  size_t fileBytes;   // the layer's own file struct, which starts with a File
  Open open;          // calls openParent
  Remove remove;      // nullptr: the parent's
  bool makeDefault;

  sqlite3_vfs vfs{};
  std::mutex mutex;
  std::string installedOver;   // empty until registered
};

// Registers the layer over the VFS called parentName, every call it does not replace forwarded to
// that parent, once. True when the layer stands over that parent; false when no VFS of that name
// is registered, SQLite refused the layer, or it was installed over another parent before.
bool install(Layer& layer, const char* parentName);

// Opens the parent's file behind f, for the layer's xOpen; on failure f has no methods (SQLite
// then does not close it).
int openParent(sqlite3_vfs* layer, const char* name, sqlite3_file* f, int flags, int* outFlags);

}  // namespace termsdk::db::shim

#endif
