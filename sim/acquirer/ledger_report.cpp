// The ledger as text for `acquirer-sim ledger`, with the checks that its holds, balances and row
// states agree; read in one transaction beside a running host.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "ledger.h"
#include "ledger_rows.h"
#include "ledger_sql.h"
#include "ledger_sqlite.h"
#include "mask.h"

namespace acquirer {

bool reportLedger(const std::string& path, bool withRows, std::string& text, bool& consistent) {
  // Both outputs start cleared, so a failed open leaves consistent false and text holding only the
  // open error.
  consistent = false;
  text.clear();
  sqlite3* db = nullptr;
  if (!openBeside(path, SQLITE_OPEN_READONLY, db, text)) {
    text += "\n";
    // False only when the file cannot be opened; an inconsistent ledger still returns true, with
    // consistent false.
    return false;
  }
  std::vector<std::string> problems;
  char line[512];
  // Each query prepares, steps through every row and finalizes its statement; a prepare or step
  // failure is added to problems, so an unreadable ledger is reported inconsistent rather than
  // failing.
  auto query = [&](Statement statement, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sqlOf(statement), -1, &s, nullptr) != SQLITE_OK) {
      problems.push_back(std::string("cannot read: ") + sqlite3_errmsg(db));
      return;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    if (rc != SQLITE_DONE) problems.push_back(std::string("cannot read: ") + sqlite3_errmsg(db));
    sqlite3_finalize(s);
  };
  // One read transaction, so that a running host cannot change the ledger between the queries.
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
    problems.push_back(std::string("cannot begin reading: ") + sqlite3_errmsg(db));
  text += "cards:\n";
  query(Statement::ReportCards,
      [&](sqlite3_stmt* s) {
        std::string pan = columnText(s, 0);
        std::int64_t opening = sqlite3_column_int64(s, 1), balance = sqlite3_column_int64(s, 2);
        // Columns 5 and 6 are the sums of the card's open and confirmed amounts, computed by the
        // query.
        std::int64_t held = sqlite3_column_int64(s, 3), open = sqlite3_column_int64(s, 5);
        std::int64_t confirmed = sqlite3_column_int64(s, 6);
        std::snprintf(line, sizeof line,
                      "card %s opening=%" PRId64 " balance=%" PRId64 " held=%" PRId64 " available=%" PRId64
                      " pin_failures=%d\n",
                      maskPan(pan).c_str(), opening, balance, held, balance - held, sqlite3_column_int(s, 4));
        text += line;
        // Three checks per card: held must equal the sum of its open holds, balance must equal
        // opening less the confirmed amounts (opening 10000 with 3000 confirmed needs balance
        // 7000), and available must not be negative.
        if (held != open) problems.push_back("card " + maskPan(pan) + ": held " + std::to_string(held) +
                                             " but open holds sum to " + std::to_string(open));
        if (balance != opening - confirmed)
          problems.push_back("card " + maskPan(pan) + ": balance " + std::to_string(balance) + " but opening - confirmed is " +
                             std::to_string(opening - confirmed));
        if (balance - held < 0) problems.push_back("card " + maskPan(pan) + ": overdrawn");
      });
  query(Statement::ReportTotals,
        [&](sqlite3_stmt* s) {
          std::int64_t opening = sqlite3_column_int64(s, 0), balance = sqlite3_column_int64(s, 1);
          std::int64_t held = sqlite3_column_int64(s, 2);
          std::snprintf(line, sizeof line,
                        "totals opening=%" PRId64 " balance=%" PRId64 " held=%" PRId64 " available=%" PRId64 "\n",
                        opening, balance, held, balance - held);
          text += line;
        });
  std::map<std::string, int> counts;
  query(Statement::ReportStates, [&](sqlite3_stmt* s) {
    std::string status = columnText(s, 0);
    // A status outside the three row states is counted and reported, but the tally shows only the
    // known states.
    counts[status] = sqlite3_column_int(s, 1);
    if (std::find(std::begin(rowstate::kAll), std::end(rowstate::kAll), status) == std::end(rowstate::kAll))
      problems.push_back("unknown status '" + status + "'");
  });
  query(Statement::ReportStrayRows,
        [&](sqlite3_stmt* s) {
          // One count row comes back; any nonzero count is a single problem, however many rows
          // stray.
          if (sqlite3_column_int(s, 0) > 0) problems.push_back("requests for cards the ledger does not hold");
        });
  if (withRows) {
    text += "requests:\n";
    query(Statement::ReportRows,
          [&](sqlite3_stmt* s) {
            // The settled time is printed after " at " and the detail after a space, each only
            // when present.
            std::snprintf(line, sizeof line,
                          "%" PRId64 " %s terminal=%s stan=%s sent=%s-%s %s card=%s amount=%" PRId64
                          " rrn=%s %s%s%s%s%s\n",
                          static_cast<std::int64_t>(sqlite3_column_int64(s, 0)), columnText(s, 1).c_str(),
                          columnText(s, 2).c_str(), columnText(s, 3).c_str(), columnText(s, 4).c_str(),
                          columnText(s, 5).c_str(), columnText(s, 6).c_str(), maskPan(columnText(s, 7)).c_str(),
                          static_cast<std::int64_t>(sqlite3_column_int64(s, 8)), columnText(s, 9).c_str(),
                          columnText(s, 10).c_str(), columnText(s, 11).empty() ? "" : " at ",
                          columnText(s, 11).c_str(), columnText(s, 12).empty() ? "" : " ",
                          columnText(s, 12).c_str());
            text += line;
          });
  }
  // COMMIT ends the read transaction; the database is closed here because the rest needs only
  // problems and counts.
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string tally;
  for (const char* state : rowstate::kAll)
    tally += (tally.empty() ? "" : " ") + std::string(state) + "=" + std::to_string(counts[state]);
  // Any problem, including a failed query or a failed BEGIN, makes the report inconsistent; each
  // is listed before the closing line.
  consistent = problems.empty();
  if (consistent) {
    text += "consistent " + tally + "\n";
  } else {
    for (const auto& p : problems) text += "problem: " + p + "\n";
    text += "INCONSISTENT " + tally + " problems=" + std::to_string(problems.size()) + "\n";
  }
  return true;
}

}  // namespace acquirer
