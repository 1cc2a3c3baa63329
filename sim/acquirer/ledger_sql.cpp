/*
 * Builds the SQL text of every Statement once and returns it by the enum's value, with the row
 * states spelt into the text as quoted literals taken from ledger_rows.h. buildTable pairs each
 * Statement with its SQL and places it at that statement's index. sqlOf keeps the built table in a
 * function-local static, so the strings, and the pointers it hands out, last for the rest of the
 * program.
 */
#include "ledger_sql.h"

#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "ledger_rows.h"

namespace acquirer {

namespace {

// Makes an SQL string literal of a state: kOpen gives 'open'.
std::string quoted(const char* state) { return std::string("'") + state + "'"; }

// Built once, so that the row states are spelt in one place (ledger_rows.h).
std::array<std::string, kStatementCount> buildTable() {
  // The states are quoted once here and joined into each statement that filters on a status or
  // sets one.
  const std::string open = quoted(rowstate::kOpen), confirmed = quoted(rowstate::kConfirmed),
                    reversed = quoted(rowstate::kReversed);
  // The order of these entries need not follow the enum, since each is placed by its statement's
  // value.
  const std::pair<Statement, std::string> rows[] = {
      {Statement::LastRrn, "SELECT MAX(CAST(rrn AS BIGINT)) FROM txns"},
      {Statement::AddCard, "INSERT INTO cards(pan, opening, balance) VALUES(?, ?, ?) ON CONFLICT DO NOTHING"},
      {Statement::ReadKeys, "SELECT terminal, serial, keys FROM terminal_keys"},
      {Statement::SaveKeys,
       "INSERT INTO terminal_keys(terminal, serial, keys) VALUES(?, ?, ?) "
       "ON CONFLICT(terminal) DO UPDATE SET serial = excluded.serial, keys = excluded.keys"},
      {Statement::ReadCard, "SELECT balance, held, pin_failures FROM cards WHERE pan = ?"},
      {Statement::CountPinFailures, "UPDATE cards SET pin_failures = ? WHERE pan = ?"},
      {Statement::FindDuplicate, "SELECT 1 FROM txns WHERE terminal = ? AND stan = ? AND date8 = ? AND time6 = ?"},
      {Statement::RecordHold,
       "INSERT INTO txns(terminal, stan, date8, time6, pan, kind, pcode, amount, rrn, status, detail, created) "
       "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, " + open + ", ?, ?)"},
      {Statement::HoldAmount, "UPDATE cards SET held = held + ? WHERE pan = ?"},
      {Statement::FindOriginal,
       "SELECT id, pan, amount, status, rrn FROM txns WHERE terminal = ? AND stan = ? AND time6 = ? "
       "ORDER BY id DESC LIMIT 1"},
      {Statement::MarkConfirmed, "UPDATE txns SET status = " + confirmed + ", settled = ? WHERE id = ?"},
      {Statement::MarkReversed, "UPDATE txns SET status = " + reversed + ", settled = ? WHERE id = ?"},
      {Statement::ChargeHeld, "UPDATE cards SET balance = balance - ?, held = held - ? WHERE pan = ?"},
      {Statement::ReleaseHeld, "UPDATE cards SET held = held - ? WHERE pan = ?"},
      {Statement::PayBack, "UPDATE cards SET balance = balance + ? WHERE pan = ?"},
      {Statement::CutOverReleaseHeld,
       "UPDATE cards SET held = held - (SELECT COALESCE(SUM(amount), 0) FROM txns "
       "WHERE txns.pan = cards.pan AND txns.status = " + open + ")"},
      {Statement::CutOverMarkReversed,
       "UPDATE txns SET status = " + reversed + ", settled = ?, detail = detail || ' (released at cut-over)' "
       "WHERE status = " + open},
      {Statement::ReportCards,
       "SELECT c.pan, c.opening, c.balance, c.held, c.pin_failures,"
       " (SELECT COALESCE(SUM(amount), 0) FROM txns t WHERE t.pan = c.pan AND t.status = " + open + "),"
       " (SELECT COALESCE(SUM(amount), 0) FROM txns t WHERE t.pan = c.pan AND t.status = " + confirmed + ")"
       " FROM cards c ORDER BY c.pan"},
      {Statement::ReportTotals,
       "SELECT COALESCE(SUM(opening), 0), COALESCE(SUM(balance), 0), COALESCE(SUM(held), 0) FROM cards"},
      {Statement::ReportStates, "SELECT status, COUNT(*) FROM txns GROUP BY status"},
      {Statement::ReportStrayRows,
       "SELECT COUNT(*) FROM txns t WHERE NOT EXISTS (SELECT 1 FROM cards c WHERE c.pan = t.pan)"},
      {Statement::ReportRows,
       "SELECT id, created, terminal, stan, date8, time6, kind, pan, amount, rrn, status, settled, detail"
       " FROM txns ORDER BY id"},
  };
  // The check counts entries only. It holds when each Statement appears exactly once, but one
  // listed twice and another left out would still pass and leave the missing one an empty string.
  static_assert(std::size(rows) == kStatementCount, "every statement has its SQL");
  std::array<std::string, kStatementCount> table;
  // The enum value is the index, so sqlOf finds a statement's SQL without a search.
  for (const auto& [statement, sql] : rows) table[static_cast<std::size_t>(statement)] = sql;
  return table;
}

}  // namespace

const char* sqlOf(Statement statement) {
  // Initialised on the first call; C++ makes that initialisation thread-safe, so callers on
  // different threads share one table.
  static const std::array<std::string, kStatementCount> table = buildTable();
  return table[static_cast<std::size_t>(statement)].c_str();
}

}  // namespace acquirer
