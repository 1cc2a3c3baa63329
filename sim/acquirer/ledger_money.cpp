// The ledger's money rules: what a hold, a balance enquiry, an advice and a reversal do to the
// cards and their requests, and the terminals' keys. Each is a job for the writer's next commit
// (ledger_writer.cpp); the SQL they run is in ledger_sql.cpp.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "ledger.h"
#include "ledger_rows.h"
#include "ledger_sqlite.h"
#include "ped/crypto.h"
#include "response_codes.h"

namespace acquirer {

// Twelve zero-padded digits from the counter, which the modulo wraps to zero after 999999999999: a
// counter of 42 gives 000000000042, and the counter then stands at 43.
std::string Ledger::nextRrn() {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%012" PRIu64, static_cast<std::uint64_t>(rrnCounter_++ % 1000000000000ULL));
  return buf;
}

bool Ledger::seedCards(const std::map<std::string, Card>& cards, std::string& error) {
  // run waits for the commit, so the cards are on disk when this returns; opening and balance both
  // start at the configured balance, and a card already known keeps its row.
  bool ok = run([&](Ledger& l) {
    sqlite3_stmt* s = l.stmt(Statement::AddCard);
    if (!s) return false;
    for (const auto& [pan, card] : cards) {
      Use use{s};
      bindText(s, 1, pan);
      sqlite3_bind_int64(s, 2, card.balance);
      sqlite3_bind_int64(s, 3, card.balance);
      if (!l.done(s, "adding a card")) return false;
    }
    return true;
  });
  if (!ok) error = "cannot add the configured cards to the ledger";
  return ok;
}

bool Ledger::loadKeys(std::map<std::string, TerminalKeys>& out, std::string& error) {
  out.clear();
  bool ok = run([&](Ledger& l) {
    sqlite3_stmt* s = l.stmt(Statement::ReadKeys);
    if (!s) return false;
    Use use{s};
    Found row;
    // Only a clean end (None) makes the load succeed, so a step failing part way fails it even
    // after some keys were read.
    while ((row = l.find(s, "reading the terminals' keys")) == Found::Row) {
      TerminalKeys k;
      k.serial = columnText(s, 1);
      std::string text = columnText(s, 2);
      // A row whose keys cannot be parsed is reported and left out of the map.
      if (keysFromText(text, k)) out[columnText(s, 0)] = k;
      else l.report("terminal " + columnText(s, 0) + ": stored keys are unreadable; its injected keys apply");
      // The map took its own copy, so the clear text and the local key copies are wiped before the
      // next row.
      termsdk::crypto::wipe(text.data(), text.size());
      termsdk::crypto::wipe(&k.current, sizeof k.current);
      termsdk::crypto::wipe(&k.previous, sizeof k.previous);
    }
    return row == Found::None;
  });
  if (!ok) error = "cannot read the terminals' keys from the ledger";
  return ok;
}

void Ledger::saveKeys(const std::string& terminal, const TerminalKeys& keys, std::function<void(bool)> done) {
  // Bound without a copy, so that the clear keys in text are wiped once the row is written.
  auto text = std::make_shared<std::string>(keysToText(keys));
  // Both lambdas share the text, so the bound buffer stays alive until the after callback wipes
  // it, whether or not the commit succeeded.
  runAsync(
      [terminal, serial = keys.serial, text](Ledger& l) {
        sqlite3_stmt* s = l.stmt(Statement::SaveKeys);
        if (!s) return false;
        Use use{s};
        bindText(s, 1, terminal);
        bindText(s, 2, serial);
        sqlite3_bind_text(s, 3, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        return l.done(s, "saving a terminal's keys");
      },
      [text, done](bool ok) {
        termsdk::crypto::wipe(text->data(), text->size());
        done(ok);
      });
}

// False only when the count could not be written; a refusal is true with refusal set. With
// kPinTries 3: 3 failures refuse as tries exceeded whatever the PIN, writing nothing; 2 and a
// wrong PIN write 3, tries exceeded; 1 and a wrong PIN write 2, wrong PIN; 1 and a right PIN write
// 0; 0 and a right PIN write nothing.
bool Ledger::checkPin(const std::string& pan, int failures, bool pinOk, std::string& refusal) {
  refusal.clear();
  if (failures >= kPinTries) {
    refusal = rc::kPinTriesExceeded;
    return true;
  }
  int updated = pinOk ? 0 : failures + 1;
  if (updated != failures) {
    // Not counting a wrong PIN would give a guesser unlimited tries: a failed update fails the request.
    sqlite3_stmt* u = stmt(Statement::CountPinFailures);
    if (!u) return false;
    Use use{u};
    sqlite3_bind_int(u, 1, updated);
    bindText(u, 2, pan);
    if (!done(u, "counting PIN failures")) return false;
  }
  if (!pinOk) refusal = updated >= kPinTries ? rc::kPinTriesExceeded : rc::kWrongPin;
  return true;
}

void Ledger::hold(const HoldRequest& request, std::function<void(HoldResult)> done) {
  auto asked = std::make_shared<HoldRequest>(request);
  auto answer = std::make_shared<HoldResult>();
  // answer is shared with the after callback, which reads it only when the commit holds this job;
  // otherwise the system error goes back with no RRN.
  auto work = [asked, answer](Ledger& l) {
    const HoldRequest& r = *asked;
    HoldResult& result = *answer;
    sqlite3_stmt* card = l.stmt(Statement::ReadCard);
    sqlite3_stmt* dup = l.stmt(Statement::FindDuplicate);
    sqlite3_stmt* ins = l.stmt(Statement::RecordHold);
    sqlite3_stmt* upd = l.stmt(Statement::HoldAmount);
    if (!card || !dup || !ins || !upd) return false;
    std::int64_t balance = 0, held = 0;
    int failures = 0;
    {
      Use use{card};
      bindText(card, 1, r.pan);
      Found f = l.find(card, "reading a card");
      if (f == Found::Failed) return false;
      if (f == Found::None) {
        result.code = rc::kUnknownCard;
        return true;
      }
      balance = sqlite3_column_int64(card, 0);
      held = sqlite3_column_int64(card, 1);
      failures = sqlite3_column_int(card, 2);
    }
    std::string refusal;
    if (!l.checkPin(r.pan, failures, r.pinOk, refusal)) return false;
    // A refusal still returns true, so a wrong-PIN count written by checkPin commits; returning
    // false would drop it with the job and answer the system error.
    if (!refusal.empty()) {
      result.code = refusal;
      return true;
    }
    {
      // The duplicate check follows the PIN check, so a repeated request with a wrong PIN still
      // counts a failure; a request repeats when terminal, STAN, date and time all match.
      Use use{dup};
      bindText(dup, 1, r.terminal);
      bindText(dup, 2, r.stan);
      bindText(dup, 3, r.date8);
      bindText(dup, 4, r.time6);
      Found f = l.find(dup, "looking for a duplicate");
      if (f == Found::Failed) return false;
      if (f == Found::Row) {
        result.code = rc::kDuplicate;
        return true;
      }
    }
    // Available is balance less held: with balance 10000 and held 2500, an amount of 7500 is
    // approved and 7501 refused.
    if (r.amount > balance - held) {
      result.code = rc::kInsufficientFunds;
      return true;
    }
    // Drawn only once every refusal is past, so refused requests use no RRN.
    result.rrn = l.nextRrn();
    {
      Use use{ins};
      bindText(ins, 1, r.terminal);
      bindText(ins, 2, r.stan);
      bindText(ins, 3, r.date8);
      bindText(ins, 4, r.time6);
      bindText(ins, 5, r.pan);
      bindText(ins, 6, r.kind);
      bindText(ins, 7, r.processingCode);
      sqlite3_bind_int64(ins, 8, r.amount);
      bindText(ins, 9, result.rrn);
      bindText(ins, 10, r.detail);
      bindText(ins, 11, nowText());
      if (!l.done(ins, "recording a hold")) return false;
    }
    // The row and the held amount are written in one job, so a commit has both or neither.
    Use use{upd};
    sqlite3_bind_int64(upd, 1, r.amount);
    bindText(upd, 2, r.pan);
    if (!l.done(upd, "holding the amount")) return false;
    result.code = rc::kApproved;
    return true;
  };
  runAsync(work, [answer, done](bool ok) { done(ok ? *answer : HoldResult{rc::kSystemError, ""}); });
}

void Ledger::balance(const std::string& card, bool pinOk, std::function<void(BalanceResult)> done) {
  auto answer = std::make_shared<BalanceResult>();
  // The enquiry is a job because the PIN check may write the failure count.
  auto work = [pan = card, pinOk, answer](Ledger& l) {
    BalanceResult& result = *answer;
    sqlite3_stmt* card = l.stmt(Statement::ReadCard);
    if (!card) return false;
    int failures = 0;
    {
      Use use{card};
      bindText(card, 1, pan);
      Found f = l.find(card, "reading a card");
      if (f == Found::Failed) return false;
      if (f == Found::None) {
        result.code = rc::kUnknownCard;
        return true;
      }
      result.balance = sqlite3_column_int64(card, 0);
      result.available = result.balance - sqlite3_column_int64(card, 1);
      failures = sqlite3_column_int(card, 2);
    }
    std::string refusal;
    if (!l.checkPin(pan, failures, pinOk, refusal)) return false;
    result.code = refusal.empty() ? rc::kApproved : refusal;
    return true;
  };
  runAsync(work, [answer, done](bool ok) { done(ok ? *answer : BalanceResult{rc::kSystemError, 0, 0}); });
}

// Terminal, STAN and time of day alone pick the original; when several rows match, the one with
// the highest id, the latest recorded, wins.
Ledger::Found Ledger::findOriginal(const OriginalRef& ref, Original& o) {
  sqlite3_stmt* s = stmt(Statement::FindOriginal);
  if (!s) return Found::Failed;
  Use use{s};
  bindText(s, 1, ref.terminal);
  bindText(s, 2, ref.stan);
  bindText(s, 3, ref.time6);
  Found f = find(s, "looking for an original");
  if (f != Found::Row) return f;
  o.id = sqlite3_column_int64(s, 0);
  o.pan = columnText(s, 1);
  o.amount = sqlite3_column_int64(s, 2);
  o.status = columnText(s, 3);
  o.rrn = columnText(s, 4);
  return Found::Row;
}

// The row is marked before the money moves; either failing fails the job. ChargeHeld takes the
// amount twice, so amountBinds 2 binds it at 1 and 2 and the card number at 3; ReleaseHeld and
// PayBack take it once.
bool Ledger::settle(const Original& o, Statement mark, Statement move, int amountBinds) {
  sqlite3_stmt* t = stmt(mark);
  sqlite3_stmt* c = stmt(move);
  if (!t || !c) return false;
  {
    Use use{t};
    bindText(t, 1, nowText());
    sqlite3_bind_int64(t, 2, o.id);
    if (!done(t, "settling an original")) return false;
  }
  Use use{c};
  for (int i = 1; i <= amountBinds; ++i) sqlite3_bind_int64(c, i, o.amount);
  bindText(c, amountBinds + 1, o.pan);
  return done(c, "moving the card's money");
}

void Ledger::settleOriginal(const OriginalRef& ref, SettleRule rule, std::function<void(std::string)> done) {
  auto answer = std::make_shared<std::string>();
  // A failed lookup or a false from rule makes the after callback answer the system error instead
  // of code.
  auto work = [ref, rule, answer](Ledger& l) {
    std::string& code = *answer;
    Original o;
    Found f = l.findOriginal(ref, o);
    if (f == Found::Failed) return false;
    if (f == Found::None) {
      code = rc::kNoSuchOriginal;
      return true;
    }
    return rule(l, o, code);
  };
  runAsync(work, [answer, done](bool ok) { done(ok ? *answer : std::string(rc::kSystemError)); });
}

void Ledger::confirm(const OriginalRef& ref, std::function<void(std::string)> done) {
  settleOriginal(
      ref,
      [](Ledger& l, const Original& o, std::string& code) {
        code = rc::kApproved;
        if (o.status == rowstate::kConfirmed) return true;  // a repeated advice changes nothing
        if (o.status == rowstate::kReversed) {
          code = rc::kInvalidTransaction;
          return true;
        }
        // An open original is charged: balance 10000, held 2500 and an amount of 2500 become
        // balance 7500, held 0.
        return l.settle(o, Statement::MarkConfirmed, Statement::ChargeHeld, 2);
      },
      std::move(done));
}

void Ledger::release(const OriginalRef& ref, std::function<void(std::string)> done) {
  settleOriginal(
      ref,
      [](Ledger& l, const Original& o, std::string& code) {
        code = rc::kApproved;
        if (o.status == rowstate::kReversed) return true;  // a repeated reversal changes nothing
        // An open hold is released; a confirmed one is paid back.
        return l.settle(o, Statement::MarkReversed,
                        o.status == rowstate::kOpen ? Statement::ReleaseHeld : Statement::PayBack, 1);
      },
      std::move(done));
}

}  // namespace acquirer
