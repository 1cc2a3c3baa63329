// A power cut below the process, for tests of the record database.
//
// The VFS "powercut" sits between SQLite and the VFS it is installed over, and remembers every write
// to a database, journal or log file that no sync has yet made durable. A plan arms a cut at the Nth
// sync: that sync never completes, and from then on every write, sync, truncation and deletion
// fails, as on a terminal whose power is gone. applyCut() then turns the files into what a disk
// keeps after such a loss: every write not followed by a sync is undone, and the last of them may
// be torn (only its first sectors reached the disk). A harsher plan lets the disk keep any subset
// of the unsynced writes, landed in any order, and may trash a whole sector one of them touched,
// as a disk's cache and its controller may do. Reopening the files afterwards shows what a
// terminal finds at its next start.
#ifndef TERMSDK_DB_POWER_CUT_VFS_H
#define TERMSDK_DB_POWER_CUT_VFS_H

#include <cstdint>

namespace termsdk::db::powercut {

inline constexpr const char* kVfsName = "powercut";

// What the disk keeps of the writes no sync made durable.
enum class Fate {
  UndoAll,         // every one is lost (the newest may be torn, see tearLast)
  KeepSubset,      // each is kept or lost by the seed; those kept land in a shuffled order
  KeepAndTrash,    // as KeepSubset, and one sector that an unsynced write touched is garbage
};

struct Plan {
  long cutAtSync = 0;      // 1-based; 0 never cuts
  bool tearLast = false;   // UndoAll: the newest unsynced write keeps a sector-aligned prefix
  uint32_t seed = 1;       // chooses the torn prefix, the writes kept, their order, the sector
  Fate fate = Fate::UndoAll;
};

// Registers the VFS over the VFS called parentName (db/vfs_shim.h), once; not the default VFS.
// False when that VFS is not registered, SQLite refused the layer, or it was installed over
// another parent before.
bool install(const char* parentName);
// Starts a new trial: forgets every remembered write and arms the plan.
void arm(const Plan& plan);
// Syncs seen since arm(), the cut one included.
long syncCount();
bool cutHappened();
// Undoes what the disk would not have kept. Call after every connection to the files is closed.
// Returns the number of unsynced writes undone.
long applyCut();
// No cut armed; writes are still remembered until the next arm().
void disarm();

}  // namespace termsdk::db::powercut

#endif
