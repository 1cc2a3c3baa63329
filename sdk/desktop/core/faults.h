// Faults of the emulated device that fire at the Nth event of their kind (a countdown): a power
// cut at the Nth durable database commit, at the Nth send on the host link before its bytes leave,
// or right after the Nth frame received on the host link before the application sees it; and a
// storage that refuses a write without a power cut (the Nth database write, the Nth settings-file
// write, or every write from the Nth database write on, as a full disk does); a file that cannot
// be read, deleted or moved. Each is a device.ini
// value under [FAULTS], so a person, a scenario (the control socket's
// `device FAULTS.CutAtCommit 5`) or a test can switch it; a test may also arm one directly.
//
// A countdown is read at the first event of any kind and again whenever device.ini has changed
// since (a new file, as every save renames one in); a value that changed re-arms its countdown
// from that moment. 0, empty or not a number: off. The link's transient faults are [LINK] values
// with a repeat count beside them (FailSendAt N, FailSendTimes K: sends N to N+K-1 fail; K empty
// or 0 counts as 1), so that a flow meets a failure that goes away again.
#ifndef TERMSDK_CORE_FAULTS_H
#define TERMSDK_CORE_FAULTS_H

namespace termsdk::faults {

// One row per countdown of faults.cpp's table.
enum class Countdown {
  CutAtCommit,        // the power goes at the Nth durable commit of the record database
  CutAtSend,          // the power goes at the Nth link send, before any of its bytes leave
  CutAfterReceive,    // the power goes once the Nth answer frame has arrived, before it is handed on
  FailDbWrite,        // the Nth row write of the record database fails (once)
  FailIniWrite,       // the Nth save of a settings file fails (once)
  StorageFullAt,      // from the Nth row write of the record database on, every write to the
                      // terminal's storage fails (database, settings and every other file), until
                      // the value changes
  FailConnect,        // the Nth connection attempt of the host link fails, and the next K-1 too
  FailSend,           // the Nth send on the host link fails, and the next K-1 too
  FailFile,           // the Nth read, deletion or move of a file (sdkReadFile, sdkDelFile, the rm and
                      // mv commands) fails, and the next K-1 too
};

// What a storage write asks before it touches the file.
enum class Storage {
  Database,   // a row write of the record database: counts FailDbWrite and StorageFullAt
  Settings,   // a save of a settings file: counts FailIniWrite
  File,       // any whole file of the terminal's storage (core/atomic_file.h): counts nothing
};

// Counts one write of the kind; true when the storage refuses it (a one-shot countdown fired, or
// the storage is full).
bool writeRefused(Storage kind);

// Counts one event of the kind; true when it is the one the countdown was armed for, or one of
// the repeats after it (the countdown is then off until armed again).
bool reached(Countdown which);

// Arms the countdown from code: it fires at the nth event from now and at the times-1 events
// after it; 0 turns it off. A later change of the device.ini value overrides it.
void arm(Countdown which, int n, int times = 1);

// Events of the kind counted since the process started, whether armed or not (a test sizes its
// sweep of fault points with it).
long counted(Countdown which);

// The power cut: the process ends at once, as the terminal does when its power goes, with no
// clean-up of any kind (no destructors, no flush, no atexit handlers).
[[noreturn]] void cutPower();

}  // namespace termsdk::faults

#endif
