// Start-up on a damaged terminal root: a database file that is not a database or a folder in its
// place, a write-ahead log cut short, a stored row whose status is outside the table, a missing or a
// damaged setting.ini. Whatever it finds, the terminal reaches its idle screen and says in the trace
// what it found; a fault of its own storage is named on the screen at start-up and again at the
// swipe; recovery never sends an advice or a reversal for a row it cannot read and never deletes a
// row it did not mean to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "crash_rig.h"

namespace {

namespace fs = std::filesystem;
using crash::contains;

// Runs SQL on the terminal's database file with the terminal stopped; "" or the error.
std::string execSql(const std::string& root, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2((root + "/mtd0/app/DataBase.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = "cannot open";
  } else {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) error = message ? message : "failed";
    sqlite3_free(message);
  }
  sqlite3_close(db);
  return error;
}

// A row of Transaction_T as a purchase that reached the host leaves it, with the given status.
std::string rowSql(int status) {
  return "INSERT INTO Transaction_T (MTI, ProcessCode, PAN, Price, DateTime, StanNo, Status) VALUES "
         "('0200', '000000', '6037991234567893', '000000120000', '20250101120000', '000777', " +
         std::to_string(status) + ")";
}

struct Damage {
  const char* name;
  std::function<std::string(const std::string& root)> apply;   // "" or why it could not be done
  const char* traced;        // what the start-up must say it found
  int rowsAfter;             // Transaction_T rows the database must still hold (-1: not readable)
  int language;              // of the messages below: the served root's (1), or the factory file's (0)
  int startupMessage;        // the UI message start-up must show (0: none)
  int swipeMessage;          // the UI message a swipe must get instead of the customer menu (0: none)
  std::function<std::string(const std::string& root)> after;   // "" or what is wrong with the root after
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedRoot : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedRoot, StartUpReachesTheIdleScreenAndSendsNothingFromGuesswork) {
  const Damage& damage = GetParam();
  const paytest::ServiceTemplate& t = paytest::serviceTemplate();
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  std::error_code ec;
  std::string copied;
  ASSERT_TRUE(crash::copyServedRoot(terminal.root(), &copied)) << copied;
  const std::string simDir = terminal.root() + "-sim";
  fs::create_directories(simDir);
  for (const char* suffix : {"", "-wal", "-shm"})
    if (fs::exists(t.ledger + suffix)) fs::copy_file(t.ledger + suffix, simDir + "/ledger.db" + suffix, ec);
  crash::Acquirer sim(simDir + "/ledger.db");
  ASSERT_GT(sim.port, 0);
  crash::setIniKey(terminal.root() + "/mtd0/res/setting.ini", "GPRS", "GprsPort", std::to_string(sim.port));
  const std::string why = damage.apply(terminal.root());
  if (why.rfind("SKIP", 0) == 0) GTEST_SKIP() << why;
  ASSERT_EQ(why, "") << damage.name;

  terminal.start(crash::kTimeScale);
  crash::Keypad keys(terminal);
  if (damage.startupMessage) {
    EXPECT_TRUE(keys.waitFor(paytest::literal(paytest::uiMessage(damage.startupMessage, damage.language)), 30000))
        << damage.name << ": start-up does not say what it found: " << terminal.command("screen");
  }
  EXPECT_TRUE(keys.waitFor("G3QMR", 30000)) << damage.name << ": " << terminal.command("screen") << "\n"
                                            << terminal.readFile("trace.log");
  EXPECT_TRUE(crash::traceShows(terminal, damage.traced, 5000))
      << damage.name << ": no [" << damage.traced << "] in\n" << terminal.readFile("trace.log");
  if (damage.swipeMessage) {
    terminal.command(std::string("swipe ") + crash::kTrack2);
    EXPECT_TRUE(keys.waitFor(paytest::literal(paytest::uiMessage(damage.swipeMessage, damage.language)), 20000))
        << damage.name << ": the swipe does not name the fault: " << terminal.command("screen");
  }
  terminal.stop();

  const std::string log = sim.log();
  EXPECT_FALSE(contains(log, " mti=0220 ")) << damage.name << ": an advice left\n" << log;
  EXPECT_FALSE(contains(log, " mti=0400 ")) << damage.name << ": a reversal left\n" << log;
  if (damage.after) {
    EXPECT_EQ(damage.after(terminal.root()), "") << damage.name;
  }
  paytest::ToolRun dump = paytest::paytool({"db", "dump", "--root", terminal.root()});
  if (damage.rowsAfter >= 0) {
    EXPECT_TRUE(contains(dump.out, "Transaction_T: " + std::to_string(damage.rowsAfter) + " transaction"))
        << damage.name << ": rows lost or added\n" << dump.all();
  }
  sim.stop();
  if (!HasFailure()) fs::remove_all(simDir, ec);
}

std::string garbageDatabase(const std::string& root) {
  const std::string path = root + "/mtd0/app/DataBase.db";
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(path + suffix, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < 512; ++i) out << "this is not a database; ";
  return out ? "" : "cannot write";
}

std::string folderForDatabase(const std::string& root) {
  const std::string path = root + "/mtd0/app/DataBase.db";
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ec);
  fs::create_directory(path, ec);
  return ec ? ec.message() : "";
}

// Sets or clears the file's immutable flag: the one way to make a file read-only for a test that
// runs as root. False when the file system has no such flag.
bool setImmutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

std::string readOnlyDatabase(const std::string& root) {
  const std::string path = root + "/mtd0/app/DataBase.db";
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(path + suffix, ec);
  return setImmutable(path, true) ? "" : "SKIP: no immutable flag on this file system";
}

std::string writableAgain(const std::string& root) {
  return setImmutable(root + "/mtd0/app/DataBase.db", false) ? "" : "the database stays immutable";
}

// Bytes no editor writes: a setting.ini a failing flash gave back.
const std::string kDamagedSettings = std::string("\x7f" "ELF\0\0\x01\x02[MISC]\0GprsIp=\x01\x02\x03", 22);

std::string damagedSettings(const std::string& root) {
  std::ofstream out(root + "/mtd0/res/setting.ini", std::ios::binary | std::ios::trunc);
  out << kDamagedSettings;
  return out ? "" : "cannot write";
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The original bytes are aside, the factory file in place, and a second start finds nothing wrong.
std::string damagedSettingsKeptAside(const std::string& root) {
  if (fileText(root + "/mtd0/res/setting.ini.damaged") != kDamagedSettings) return "the damaged file was not kept";
  const std::string now = fileText(root + "/mtd0/res/setting.ini");
  if (!contains(now, "[MISC]") || !contains(now, "MaxTransactions=")) return "no factory settings in place:\n" + now;
  return "";
}

// A row whose commit sits in the log, then the log cut in the middle of its last frame: what was
// committed before stays, the torn commit is gone.
std::string tornLog(const std::string& root) {
  const std::string path = root + "/mtd0/app/DataBase.db";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return "cannot open";
  std::string error;
  auto exec = [&](const std::string& sql) {
    char* message = nullptr;
    if (error.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
      error = sql + ": " + (message ? message : "failed");
    sqlite3_free(message);
  };
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA wal_autocheckpoint=0");
  exec("PRAGMA wal_checkpoint(TRUNCATE)");
  // The database file holds none of what follows until a checkpoint: keep it as it is now.
  const std::string base = root + "/base.copy", wal = root + "/wal.copy";
  std::error_code ec;
  fs::copy_file(path, base, fs::copy_options::overwrite_existing, ec);
  exec(rowSql(101));        // a finished row, committed whole
  exec(rowSql(12));         // a purchase cut while waiting: its commit is the one torn
  // The log as the power cut leaves it, copied before the close checkpoints it away.
  if (!ec) fs::copy_file(path + "-wal", wal, fs::copy_options::overwrite_existing, ec);
  sqlite3_close(db);
  if (!error.empty()) return error;
  if (ec) return "copying: " + ec.message();
  const auto walBytes = fs::file_size(wal, ec);
  if (ec || walBytes < 200) return "no log to tear";
  fs::copy_file(base, path, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::copy_file(wal, path + "-wal", fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::resize_file(path + "-wal", walBytes - 100, ec);
  fs::remove(path + "-shm");
  fs::remove(base);
  fs::remove(wal);
  return ec ? "tearing: " + ec.message() : "";
}

INSTANTIATE_TEST_SUITE_P(
    Start, DamagedRoot,
    ::testing::Values(
        // A database that cannot be used is said as such, never taken for a terminal not set up.
        Damage{"not-a-database", garbageDatabase, "loadDevice::loadDb failed", -1, 1, 305, 305, nullptr},
        Damage{"database-is-a-folder", folderForDatabase, "the database cannot be used", -1, 1, 305, 305, nullptr},
        Damage{"read-only-database", readOnlyDatabase, "can only be read", -1, 1, 305, 305, writableAgain},
        // The damaged file is kept aside, the factory file read in its place, and the screen says so.
        Damage{"damaged-setting-ini", damagedSettings, "setting.ini is damaged; kept aside", 0, 0, 303, 0,
               damagedSettingsKeptAside},
        Damage{"torn-log", tornLog, "StanNo[000777]", 1, 1, 0, 0, nullptr},
        Damage{"status-outside-the-table",
               [](const std::string& root) { return execSql(root, rowSql(57)); },
               "has status[57] outside the table; left as it is", 1, 1, 0, 0, nullptr},
        Damage{"no-setting-ini",
               [](const std::string& root) {
                 std::error_code ec;
                 fs::remove(root + "/mtd0/res/setting.ini", ec);
                 return ec ? ec.message() : std::string();
               },
               // Seeded again from the shipped defaults, and the trace says so.
               "setting.ini was missing: the factory file is in its place", 0, 1, 0, 0, nullptr}),
    [](const ::testing::TestParamInfo<Damage>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

}  // namespace
