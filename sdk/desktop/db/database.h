// The desktop SDK's record database on SQLite: the connection behind the sdkDb* operations, and
// the few extra handles that the SDK's own tests, benchmarks and paytool need. Nothing here is
// visible to the application.
#ifndef TERMSDK_DB_DATABASE_H
#define TERMSDK_DB_DATABASE_H

#include <string>
#include <vector>

namespace termsdk::db {

// The database file's name inside the application directory.
inline constexpr const char* kFileName = "DataBase.db";

// Opens a database file by its host path as the SDK's connection (what sdkDbOpen does for the
// terminal's own file). A read-only connection refuses every write. Returns SDK_DB_OK or a
// negative code.
int openFile(const std::string& hostPath, bool readOnly);
// Closes the connection; the sdkDb* operations fail until the next open.
void close();
bool isOpen();

// "ok" when SQLite finds the file sound, otherwise its findings (or the error).
std::string integrityCheck();
// The journal mode of the open connection ("wal", "delete", ...), empty when none is open.
std::string journalMode();
// The journal mode the next open applies. The default is the one chosen by measurement; the
// database benchmark switches it to compare the modes.
void setJournalModeForNextOpen(const std::string& mode);
// The SQLite VFS every later open uses ("" for the default); tests of power cuts name theirs.
void setVfsForOpen(const std::string& name);

// The stored table's column names in their stored order; empty when the table is missing.
std::vector<std::string> storedColumnNames(const std::string& table);

// The hash of a version text as it is recorded in the file, and the one recorded now.
int versionStamp(const std::string& version);
int storedVersionStamp();

}  // namespace termsdk::db

#endif
