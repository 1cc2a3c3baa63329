// The ledger's group commit: changes queued together are committed together, and one that fails
// half-way takes only itself back, whatever else shares its commit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <map>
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
