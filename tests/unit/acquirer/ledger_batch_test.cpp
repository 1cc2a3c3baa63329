// The ledger's group commit: changes queued together are committed together, and one that fails
// half-way takes only itself back, whatever else shares its commit. And the ledger's file: a new one
// refuses row states the money rules do not know, one made before that check still works.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ledger.h"
#include "response_codes.h"
#include "sim_harness.h"

using namespace acquirer;

TEST(AcquirerLedger, AChangeThatFailsHalfWayTakesOnlyItselfBackFromItsBatch) {
  acqtest::TempDir dir;
  const std::string path = dir / "ledger.db";
  Ledger ledger;
  std::string error;
  ASSERT_TRUE(ledger.open(path, error)) << error;
  std::map<std::string, Card> cards;
  for (const char* pan : {"6037990000000001", "6037990000000002", "6037990000000003"})
    cards[pan] = Card{pan, "1234", 100000, "", false, false};
  ASSERT_TRUE(ledger.seedCards(cards, error)) << error;

  // The second card's hold fails after its row is written, when its amount is held.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 5000);
  ASSERT_EQ(sqlite3_exec(other,
                         "CREATE TRIGGER refuse BEFORE UPDATE OF held ON cards WHEN NEW.pan = '6037990000000002' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(other);

  std::mutex mutex;
  std::condition_variable answered;
  std::map<std::string, std::string> codes;  // by STAN
  auto hold = [&](const std::string& stan, const std::string& pan) {
    HoldRequest r{"10000001", stan, "20261213", "120000", pan, "purchase", "000000", "", 5000, true};
    ledger.hold(r, [&, stan](HoldResult result) {
      std::lock_guard<std::mutex> lock(mutex);
      codes[stan] = result.code;
      answered.notify_all();
    });
  };
  // While another connection holds the write lock, the first hold waits in its own batch and the
  // three behind it queue up for the next one.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  hold("000001", "6037990000000003");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  hold("000002", "6037990000000001");
  hold("000003", "6037990000000002");
  hold("000004", "6037990000000003");
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(10), [&] { return codes.size() == 4; }));
  }
  EXPECT_EQ(codes["000001"], rc::kApproved);
  EXPECT_EQ(codes["000002"], rc::kApproved);
  EXPECT_EQ(codes["000003"], rc::kSystemError);
  EXPECT_EQ(codes["000004"], rc::kApproved);
  sqlite3_close(other);
  ledger.close();

  std::string text;
  bool consistent = false;
  ASSERT_TRUE(reportLedger(path, true, text, consistent)) << text;
  EXPECT_TRUE(consistent) << text;
  EXPECT_NE(text.find("consistent open=3 confirmed=0 reversed=0"), std::string::npos) << text;
  EXPECT_NE(text.find("603799***0002 opening=100000 balance=100000 held=0"), std::string::npos) << text;
  EXPECT_NE(text.find("603799***0003 opening=100000 balance=100000 held=10000"), std::string::npos) << text;
}

// A ledger made now refuses a row state the money rules do not know. A file made before that check
// came (its txns table without it) is left as it was and goes on working: the host's tests and
// users keep ledger files from earlier runs.
TEST(AcquirerLedger, ANewLedgerRefusesUnknownRowStatesAndAnOlderFileStillWorks) {
  constexpr const char* kTxnsBeforeTheCheck = R"(
CREATE TABLE txns(
  id INTEGER PRIMARY KEY,
  terminal TEXT NOT NULL, stan TEXT NOT NULL, date8 TEXT NOT NULL, time6 TEXT NOT NULL,
  pan TEXT NOT NULL, kind TEXT NOT NULL, pcode TEXT NOT NULL, amount INTEGER NOT NULL,
  rrn TEXT NOT NULL, status TEXT NOT NULL, detail TEXT NOT NULL DEFAULT '',
  created TEXT NOT NULL, settled TEXT);)";
  const struct {
    const char* name;
    bool madeBeforeTheCheck;
  } cases[] = {{"new", false}, {"older", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    acqtest::TempDir dir;
    const std::string path = dir / "ledger.db";
    if (c.madeBeforeTheCheck) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, kTxnsBeforeTheCheck, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    }
    Ledger ledger;
    std::string error;
    ASSERT_TRUE(ledger.open(path, error)) << error;
    const std::string pan = "6037990000000001";
    ASSERT_TRUE(ledger.seedCards({{pan, Card{pan, "1234", 100000, "", false, false}}}, error)) << error;
    // Every state the money rules write: a hold confirmed, one reversed, one left open.
    auto hold = [&](const char* stan, std::int64_t amount) {
      std::promise<HoldResult> answer;
      ledger.hold(HoldRequest{"10000001", stan, "20261213", "120000", pan, "purchase", "000000", "", amount, true},
                  [&](HoldResult r) { answer.set_value(r); });
      return answer.get_future().get().code;
    };
    auto settle = [&](void (Ledger::*how)(const OriginalRef&, std::function<void(std::string)>), const char* stan) {
      std::promise<std::string> answer;
      (ledger.*how)(OriginalRef{"10000001", stan, "120000", ""}, [&](std::string code) { answer.set_value(code); });
      return answer.get_future().get();
    };
    EXPECT_EQ(hold("000001", 5000), rc::kApproved);
    EXPECT_EQ(settle(&Ledger::confirm, "000001"), rc::kApproved);
    EXPECT_EQ(hold("000002", 2000), rc::kApproved);
    EXPECT_EQ(settle(&Ledger::release, "000002"), rc::kApproved);
    EXPECT_EQ(hold("000003", 700), rc::kApproved);
    ledger.close();

    std::string text;
    bool consistent = false;
    ASSERT_TRUE(reportLedger(path, false, text, consistent)) << text;
    EXPECT_NE(text.find("603799***0001 opening=100000 balance=95000 held=700"), std::string::npos) << text;
    EXPECT_NE(text.find("consistent open=1 confirmed=1 reversed=1"), std::string::npos) << text;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    int rc = sqlite3_exec(db, "UPDATE txns SET status = 'settled' WHERE stan = '000003'", nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, c.madeBeforeTheCheck ? SQLITE_OK : SQLITE_CONSTRAINT) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
}
