// Opening and closing the record database, and the statement cache.
//
// Durability: every write is one statement in autocommit mode, so it is its own transaction, and
// synchronous=FULL makes the commit wait until the journal is on disk. The journal mode is WAL:
// measured with bench_database, a committed status change costs one sync of the log instead of
// the several syncs and the journal file creation of the rollback modes, and a reader (paytool on
// a running terminal) never blocks the terminal's writes.
#include "db/connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <sdk.h>

#include <string>

#include "core/faults.h"
#include "core/private_files.h"
#include "core/terminal.h"
#include "db/counting_vfs.h"
#include "db/database.h"
#include "db/vfs_shim.h"

namespace termsdk::db {
namespace {

std::string& nextJournalMode() {
  static std::string mode = "WAL";
  return mode;
}

// Empty: SQLite's default VFS.
std::string& vfsForOpen() {
  static std::string name;
  return name;
}

void closeLocked(Connection& c) {
  if (!c.handle) return;
  dropStatements(c);
  sqlite3_close_v2(c.handle);
  c.handle = nullptr;
  c.readOnly = false;
  noteWrite(c);
}

// One text answer of a statement (a pragma), empty on failure.
std::string queryText(sqlite3* handle, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      if (!out.empty()) out += "\n";
      out += text ? reinterpret_cast<const char*>(text) : "";
    }
  } else {
    out = std::string("error: ") + sqlite3_errmsg(handle);
  }
  sqlite3_finalize(stmt);
  return out;
}

// SQLite calls this as a transaction starts to commit; the commit is durable only once the
// statement has returned without error (settleCommits).
int noteCommit(void* connection) {
  ++static_cast<Connection*>(connection)->commitsPending;
  return 0;
}

void noteRollback(void* connection) { static_cast<Connection*>(connection)->commitsPending = 0; }

}  // namespace

Connection& connection() {
  static Connection c;
  return c;
}

void traceError(Connection& c, const char* operation, const std::string& detail) {
  SdkDebugTrace("DB", "connection.cpp", operation, __LINE__, "%s failed: %s %s", operation,
                c.handle ? sqlite3_errmsg(c.handle) : "database not open", detail.c_str());
}

Statement prepare(Connection& c, const std::string& sql) {
  if (!c.handle) return Statement(nullptr);
  auto found = c.statements.find(sql);
  if (found != c.statements.end()) return Statement(found->second);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(c.handle, sql.c_str(), static_cast<int>(sql.size()),
                         SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    traceError(c, "prepare", sql);
    sqlite3_finalize(stmt);
    return Statement(nullptr);
  }
  c.statements.emplace(sql, stmt);
  return Statement(stmt);
}

bool execute(Connection& c, const std::string& sql) {
  if (!c.handle) return false;
  char* message = nullptr;
  int rc = sqlite3_exec(c.handle, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    SdkDebugTrace("DB", "connection.cpp", "execute", __LINE__, "[%s] failed: %s", sql.c_str(),
                  message ? message : sqlite3_errstr(rc));
  }
  sqlite3_free(message);
  settleCommits(c, rc == SQLITE_OK);
  return rc == SQLITE_OK;
}

void settleCommits(Connection& c, bool succeeded) {
  int commits = succeeded ? c.commitsPending : 0;
  c.commitsPending = 0;
  for (int i = 0; i < commits; ++i) {
    if (!faults::reached(faults::Countdown::CutAtCommit)) continue;
    SdkDebugTrace("DB", "connection.cpp", "settleCommits", __LINE__, "fault: power cut after commit %ld",
                  faults::counted(faults::Countdown::CutAtCommit));
    faults::cutPower();
  }
}

int64_t dataVersion(Connection& c) {
  Statement stmt = prepare(c, "PRAGMA data_version");
  if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return -1;
  return sqlite3_column_int64(stmt.get(), 0);
}

void dropStatements(Connection& c) {
  for (auto& entry : c.statements) sqlite3_finalize(entry.second);
  c.statements.clear();
  c.positions = PositionCache{};
}

// The rows hold card numbers. SQLite makes a new database file by the umask and gives its
// -wal and -shm the main file's mode, so the main file is made (empty) owner-only before
// SQLite sees it, and files left by an older build are narrowed.
void makeDatabasePrivate(const std::string& hostPath) {
  const int fd = openPrivateFile(hostPath, O_RDWR);
  if (fd >= 0) ::close(fd);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) makePrivate(hostPath + suffix);
}

int openFile(const std::string& hostPath, bool readOnly) {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  closeLocked(c);
  int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!readOnly) makeDatabasePrivate(hostPath);
  sqlite3* handle = nullptr;
  counting::install(shim::kHostVfsName);
  const std::string& vfs = vfsForOpen();
  int rc = sqlite3_open_v2(hostPath.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX,
                           vfs.empty() ? nullptr : vfs.c_str());
  if (rc != SQLITE_OK) {
    SdkDebugTrace("DB", "connection.cpp", "open", __LINE__, "open [%s] failed: %s", hostPath.c_str(),
                  handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
    sqlite3_close_v2(handle);
    return SDK_ERR;
  }
  // A double-quoted name that matches no column must be an error, never a string literal.
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_busy_timeout(handle, 2000);
  sqlite3_commit_hook(handle, noteCommit, &c);
  sqlite3_rollback_hook(handle, noteRollback, &c);
  c.commitsPending = 0;
  c.handle = handle;
  c.readOnly = readOnly;
  // SQLite opens a file it may not write read-only without a word: every later write would fail.
  if (!readOnly && sqlite3_db_readonly(handle, "main") == 1) {
    SdkDebugTrace("DB", "connection.cpp", "open", __LINE__, "[%s] can only be read", hostPath.c_str());
    closeLocked(c);
    return SDK_ERR;
  }
  if (!readOnly) {
    std::string wanted = nextJournalMode();
    std::string got = queryText(handle, ("PRAGMA journal_mode=" + wanted).c_str());
    bool ok = sqlite3_strnicmp(got.c_str(), wanted.c_str(), static_cast<int>(wanted.size()) + 1) == 0;
    ok = ok && execute(c, "PRAGMA synchronous=FULL");
    if (!ok) {
      SdkDebugTrace("DB", "connection.cpp", "open", __LINE__, "[%s] journal mode [%s] refused: %s",
                    hostPath.c_str(), wanted.c_str(), got.c_str());
      closeLocked(c);
      return SDK_ERR;
    }
  } else {
    execute(c, "PRAGMA query_only=1");
  }
  return SDK_DB_OK;
}

void close() {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  closeLocked(c);
}

bool isOpen() {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.handle != nullptr;
}

std::string integrityCheck() {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.handle) return "error: database not open";
  return queryText(c.handle, "PRAGMA integrity_check");
}

std::string journalMode() {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.handle ? queryText(c.handle, "PRAGMA journal_mode") : std::string();
}

void setJournalModeForNextOpen(const std::string& mode) { nextJournalMode() = mode; }

void setVfsForOpen(const std::string& name) { vfsForOpen() = name; }

int versionStamp(const std::string& version) {
  // FNV-1a folded to 31 bits: the file's user_version holds a positive 32-bit integer.
  uint32_t hash = 2166136261u;
  for (unsigned char ch : version) {
    hash ^= ch;
    hash *= 16777619u;
  }
  return static_cast<int>(hash & 0x7fffffffu);
}

int storedVersionStamp() {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  Statement stmt = prepare(c, "PRAGMA user_version");
  if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return -1;
  return sqlite3_column_int(stmt.get(), 0);
}

}  // namespace termsdk::db

extern "C" int sdkDbOpen(void) {
  if (!termsdk::terminalStarted()) return SDK_ERR;
  std::string dir = termsdk::mapPath(termsdk::appDirTerminalPath());
  if (dir.empty()) return SDK_ERR;
  if (dir.back() != '/') dir += '/';
  return termsdk::db::openFile(dir + termsdk::db::kFileName, false);
}
