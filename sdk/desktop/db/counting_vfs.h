// The database's files through a parent VFS, with every sync and every file it creates counted in
// the SDK's storage counts (core/io_counts.h). Registered as the default VFS.
#ifndef TERMSDK_DB_COUNTING_VFS_H
#define TERMSDK_DB_COUNTING_VFS_H

namespace termsdk::db::counting {

inline constexpr const char* kVfsName = "counted";

// Registers the VFS over the VFS called parentName (db/vfs_shim.h), once; false when that VFS is
// not registered, SQLite refused the layer, or it was installed over another parent before (the
// parent VFS is then used uncounted).
bool install(const char* parentName);

}  // namespace termsdk::db::counting

#endif
