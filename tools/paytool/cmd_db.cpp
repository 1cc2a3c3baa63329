// paytool db dump: a terminal's stored transactions and its batch and trace counters, read from
// its DataBase.db. The file is opened read-only, so a running terminal can be looked at safely.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "db/database.h"
#include "storage/database.h"

namespace {

// An amount text without its leading zeros ("000000015000" -> "15000").
std::string amountText(const char* price) {
  // Price may fill its field with no NUL, so strnlen bounds the read at the field's size.
  // "000000015000" gives "15000", all zeros gives "0", and an empty field gives "-".
  std::string p(price, strnlen(price, sizeof currentTransaction.Price));
  size_t first = p.find_first_not_of('0');
  return first == std::string::npos ? (p.empty() ? "-" : "0") : p.substr(first);
}

// The same bounded read for the other fixed-width fields. An empty field prints as "-" so the
// columns of the table stay aligned.
std::string orDash(const char* text, size_t width) {
  std::string t(text, strnlen(text, width));
  return t.empty() ? "-" : t;
}

// Steps run in order: stat, open, count, rows, counters, close. Every return after a successful
// open closes the database first. Unreadable rows or counters are counted but do not stop the
// dump; any of them makes the result 1.
int dump(const std::string& root) {
  std::string path = root + "/mtd0/app/" + termsdk::db::kFileName;
  struct stat st;
  // The existence check gives a missing file its own message, separate from an open failure.
  if (::stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "paytool db: no database at %s\n", path.c_str());
    return 1;
  }
  if (termsdk::db::openFile(path, true) != SDK_DB_OK) {
    std::fprintf(stderr, "paytool db: cannot open %s\n", path.c_str());
    return 1;
  }
  // A negative count means the table cannot be read; zero prints only the heading lines.
  int count = recordGetNum(TRANSACTION_TABLE);
  if (count < 0) {
    std::fprintf(stderr, "paytool db: %s has no readable %s table\n", path.c_str(), TRANSACTION_TABLE);
    termsdk::db::close();
    return 1;
  }
  std::printf("%s: %d transaction%s\n", TRANSACTION_TABLE, count, count == 1 ? "" : "s");
  std::printf("%-6s %-12s %12s %-6s %-12s %-2s %-28s %s\n", "ID", "TYPE", "AMOUNT", "STAN", "RRN", "RC", "STATUS",
              "DATETIME");
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    // The record is read into currentTransaction, which t refers to below. An unreadable row is
    // counted and skipped so the remaining rows still print.
    if (sdkDbGetRecordByIndex(TRANSACTION_TABLE, i, &transactionTableDef) != SDK_DB_OK) {
      std::printf("(row %d unreadable)\n", i);
      ++failures;
      continue;
    }
    const TransactionRecord& t = currentTransaction;
    // An unknown process code gives an empty name and falls back to the raw code; an unknown
    // status falls back to its number.
    std::string kind = transactionKindName(t.ProcessCode);
    if (kind.empty()) kind = orDash(t.ProcessCode, sizeof t.ProcessCode);
    const char* statusName = transactionStatusName(t.Status);
    std::string status = statusName ? statusName : std::to_string(t.Status);
    std::printf("%-6d %-12s %12s %-6s %-12s %-2s %-28s %s\n", t.ID, kind.c_str(), amountText(t.Price).c_str(),
                orDash(t.StanNo, sizeof t.StanNo).c_str(), orDash(t.RRN, sizeof t.RRN).c_str(),
                orDash(t.ResponseCode, sizeof t.ResponseCode).c_str(), status.c_str(),
                orDash(t.DateTime, sizeof t.DateTime).c_str());
  }
  // Reset first so no values from an earlier read remain in turnRow.
  turnRow = TurnRowRecord{};
  int counters = sdkDbGetRecordByIndex(TURN_ROW_TABLE, 0, &turnRowTableDef);
  if (counters == SDK_DB_OK) {
    std::printf("%s: batch %s stan %s last-succeed-stan %s original-stan %s\n", TURN_ROW_TABLE,
                orDash(turnRow.BachNo, 7).c_str(), orDash(turnRow.StanNo, 7).c_str(),
                orDash(turnRow.LastStanNo, 7).c_str(), orDash(turnRow.OriginalStanNo, 7).c_str());
  } else if (counters == SDK_DB_NOT_FOUND) {
    std::printf("%s: no counters yet\n", TURN_ROW_TABLE);
  } else {
    std::printf("%s: unreadable\n", TURN_ROW_TABLE);
    ++failures;
  }
  termsdk::db::close();
  return failures ? 1 : 0;
}

// "dump" may come before or after "--root DIR". Any other word, or "--root" with no value after
// it, clears dumpWanted and ends parsing, so "db dump extra" prints the usage.
int runDb(const std::vector<std::string>& args) {
  std::string root;
  bool dumpWanted = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "dump") {
      dumpWanted = true;
    } else if (args[i] == "--root" && i + 1 < args.size()) {
      root = args[++i];
    } else if (args[i].rfind("--", 0) == 0 && args[i] != "--root") {
      return paytool::unknownOption("db", args[i]);
    } else {
      dumpWanted = false;
      break;
    }
  }
  if (!dumpWanted) {
    std::fprintf(stderr, "usage: paytool db dump [--root DIR]\n");
    return 2;
  }
  // Without --root the root is $HOME/.payterm, or ./.payterm when HOME is unset.
  if (root.empty()) {
    const char* home = std::getenv("HOME");
    root = std::string(home ? home : ".") + "/.payterm";
  }
  return dump(root);
}

}  // namespace

PAYTOOL_COMMAND_HELP("db", "db dump [--root DIR]   print a terminal's stored transactions and counters",
                     "Opens the terminal's DataBase.db read-only (safe while the terminal runs) and prints\n"
                     "its transactions and counters.\n"
                     "  --root DIR   the terminal root (default ~/.payterm)\n",
                     runDb);
