// The database's files through the host VFS, with every sync and every file it creates counted in
// the SDK's storage counts (core/io_counts.h). Registered as the default VFS.
#ifndef TERMSDK_DB_COUNTING_VFS_H
#define TERMSDK_DB_COUNTING_VFS_H

namespace termsdk::db::counting {

// Registers the VFS once; false when SQLite refused it (the host VFS is then used uncounted).
bool install();

}  // namespace termsdk::db::counting

#endif
