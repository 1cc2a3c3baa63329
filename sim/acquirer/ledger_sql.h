// The SQL of the ledger's money rules, its report and the cut-over, in one place: plain SQL with
// positional parameters (?) that another database could run as well. What only SQLite has (the
// schema, pragmas, transaction control, checkpoints) stays with the SQLite writer.
#ifndef ACQUIRER_LEDGER_SQL_H
#define ACQUIRER_LEDGER_SQL_H

#include <cstddef>

namespace acquirer {

// Each with its parameters, then (->) the columns it reads.
enum class Statement {
  LastRrn,              // -> the highest RRN given so far (NULL when none)
  AddCard,              // pan, opening, balance; a known card keeps its row
  ReadKeys,             // -> terminal, serial, keys of every terminal
  SaveKeys,             // terminal, serial, keys
  ReadCard,             // pan -> balance, held, pin_failures (so the PIN check reads nothing more)
  CountPinFailures,     // pin_failures, pan
  FindDuplicate,        // terminal, stan, date8, time6 -> a row when the request was seen
  RecordHold,           // terminal, stan, date8, time6, pan, kind, pcode, amount, rrn, detail, created
  HoldAmount,           // amount, pan
  FindOriginal,         // terminal, stan, time6 -> id, pan, amount, status, rrn of the latest such row
  MarkConfirmed,        // settled, id
  MarkReversed,         // settled, id
  ChargeHeld,           // amount, amount, pan: an advice turns the hold into a charge
  ReleaseHeld,          // amount, pan: a reversal of an open hold
  PayBack,              // amount, pan: a reversal of a confirmed request
  CutOverReleaseHeld,   // every card's held less its open holds
  CutOverMarkReversed,  // settled: every open row reversed, its detail saying why
  ReportCards,          // -> pan, opening, balance, held, pin_failures, open holds, confirmed amounts
  ReportTotals,         // -> sums of opening, balance, held
  ReportStates,         // -> status, count
  ReportStrayRows,      // -> how many rows name a card the ledger does not hold
  ReportRows,           // -> every row, in order
  Count
};
constexpr std::size_t kStatementCount = static_cast<std::size_t>(Statement::Count);

const char* sqlOf(Statement statement);

}  // namespace acquirer

#endif
