// Power cuts below the process: the record database runs on the "powercut" VFS, which forgets
// every write that no sync made durable (and may tear the newest one), or keeps any subset of them
// in any order and may trash a sector one of them touched, as a disk does when the power goes. After every cut the file must open, pass SQLite's integrity check, and hold every
// status whose write had been reported done.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "db/counting_vfs.h"
#include "db/power_cut_vfs.h"
#include "db_fixture.h"

namespace {

namespace powercut = termsdk::db::powercut;

// The statuses one approved purchase passes through after its insert.
const int kPurchaseSteps[] = {TS_REQUEST_SEND, TS_REQUEST_RECIEVE, TS_REQUEST_HAVE_RESPONSE,
                              TS_REQUEST_SUCCEED, TS_REQUEST_SUCCEED_PRINT,
                              TS_REQUEST_SUCCEED_FINALIZED};
constexpr int kPurchases = 4;

struct Outcome {
  std::map<std::string, int> durable;   // STAN -> last status whose write returned done
  std::string inFlightStan;             // the write that failed, if any
  int inFlightStatus = -1;
};

std::string stanOf(int n) {
  char stan[7];
  std::snprintf(stan, sizeof stan, "%06d", n + 1);
  return stan;
}

// The terminal's work: purchases inserted and carried to their final status, one committed write
// per step, stopping at the first write that fails (the power is gone).
Outcome runWorkload() {
  Outcome out;
  if (loadDb(0) != SDK_DB_OK) return out;
  for (int n = 0; n < kPurchases; ++n) {
    std::string stan = stanOf(n);
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    setField(currentTransaction.MTI, "0200");
    setField(currentTransaction.ProcessCode, PROCESS_CODE_PURCHASE);
    setField(currentTransaction.StanNo, stan);
    setField(currentTransaction.Price, "000000015000");
    currentTransaction.Status = TS_BUILD_REQUEST;
    if (insertTransaction() != SDK_DB_OK) {
      out.inFlightStan = stan;
      out.inFlightStatus = TS_BUILD_REQUEST;
      return out;
    }
    out.durable[stan] = TS_BUILD_REQUEST;
    for (int status : kPurchaseSteps) {
      currentTransaction.Status = status;
      if (updateTransaction() != SDK_DB_OK) {
        out.inFlightStan = stan;
        out.inFlightStatus = status;
        return out;
      }
      out.durable[stan] = status;
    }
  }
  return out;
}

void removeDatabaseFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
}

class PowerCut : public FreshDb {
 protected:
  void SetUp() override {
    FreshDb::SetUp();
    // Over the counting layer the terminal's database stands on (FreshDb has opened it).
    ASSERT_TRUE(powercut::install(termsdk::db::counting::kVfsName));
  }
  void TearDown() override {
    termsdk::db::close();
    termsdk::db::setVfsForOpen("");
    powercut::disarm();
  }

  // One trial: a fresh file, the workload cut at the given sync, the disk as the cut leaves it.
  Outcome cutAt(const powercut::Plan& plan) {
    termsdk::db::close();
    removeDatabaseFiles(dbPath());
    termsdk::db::setVfsForOpen(powercut::kVfsName);
    powercut::arm(plan);
    Outcome outcome = runWorkload();
    termsdk::db::close();   // the process's handles go with the power
    powercut::applyCut();
    // The next start reads the files as the cut left them. It stays on the VFS, unarmed, only
    // because its syncs then cost nothing.
    powercut::arm({});
    return outcome;
  }
};

// How many syncs the whole workload makes when no cut comes.
long syncsOfWholeWorkload() {
  powercut::arm({});
  Outcome whole = runWorkload();
  EXPECT_EQ(whole.inFlightStatus, -1);
  EXPECT_EQ(whole.durable.size(), static_cast<size_t>(kPurchases));
  return powercut::syncCount();
}

TEST_F(PowerCut, EveryDurableStatusSurvivesAThousandCutsWhateverTheDiskKept) {
  termsdk::db::close();
  removeDatabaseFiles(dbPath());
  termsdk::db::setVfsForOpen(powercut::kVfsName);
  const long totalSyncs = syncsOfWholeWorkload();
  ASSERT_GT(totalSyncs, kPurchases * 7) << "every committed status costs at least one sync";

  std::mt19937 random(20261213);
  int cutsThatLostAWrite = 0;
  int unsyncedStatusesKept = 0;   // a disk that keeps writes must keep some cut statuses whole
  for (int trial = 1; trial <= 1000; ++trial) {
    powercut::Plan plan;
    plan.cutAtSync = 1 + static_cast<long>(random() % totalSyncs);
    // The fates in turn: all lost, all lost with the newest torn, a shuffled subset kept, and a
    // shuffled subset with a trashed sector.
    const powercut::Fate fates[] = {powercut::Fate::UndoAll, powercut::Fate::UndoAll,
                                    powercut::Fate::KeepSubset, powercut::Fate::KeepAndTrash};
    plan.fate = fates[trial % 4];
    plan.tearLast = (trial % 4) == 1;
    plan.seed = static_cast<uint32_t>(random());
    SCOPED_TRACE("trial " + std::to_string(trial) + ", cut at sync " + std::to_string(plan.cutAtSync) +
                 ", fate " + std::to_string(trial % 4) + ", seed " + std::to_string(plan.seed));
    Outcome outcome = cutAt(plan);
    if (outcome.inFlightStatus >= 0) ++cutsThatLostAWrite;

    ASSERT_EQ(loadDb(0), SDK_DB_OK);
    ASSERT_EQ(termsdk::db::integrityCheck(), "ok");
    for (const auto& [stan, status] : outcome.durable) {
      ASSERT_EQ(findTransactionByStan(stan.c_str(), 6), SDK_DB_OK) << "STAN " << stan << " lost";
      // A write whose sync was cut may or may not have reached the disk; nothing older may go.
      if (stan == outcome.inFlightStan) {
        if (plan.fate != powercut::Fate::UndoAll && currentTransaction.Status == outcome.inFlightStatus)
          ++unsyncedStatusesKept;
        EXPECT_TRUE(currentTransaction.Status == status ||
                    currentTransaction.Status == outcome.inFlightStatus)
            << "STAN " << stan << " at " << currentTransaction.Status;
      } else {
        EXPECT_EQ(currentTransaction.Status, status) << "STAN " << stan;
      }
    }
    // No row beyond those the terminal started.
    int rows = getTransactionCount();
    int started = static_cast<int>(outcome.durable.size()) +
                  (outcome.inFlightStatus == TS_BUILD_REQUEST ? 1 : 0);
    EXPECT_GE(rows, static_cast<int>(outcome.durable.size()));
    EXPECT_LE(rows, started);
  }
  // The sweep is only worth something if most cuts landed inside the statuses, not in the
  // schema set-up before them.
  EXPECT_GT(cutsThatLostAWrite, 700);
  EXPECT_GT(unsyncedStatusesKept, 0) << "no fate ever kept an unsynced write";
}

// A sync that never completed loses what it was to make durable: the undo must put back the
// bytes and the length each file had at its last sync.
TEST_F(PowerCut, CutBeforeTheFirstStatusSyncLeavesOnlyWhatWasSynced) {
  termsdk::db::close();
  removeDatabaseFiles(dbPath());
  termsdk::db::setVfsForOpen(powercut::kVfsName);
  const long totalSyncs = syncsOfWholeWorkload();
  // Cut at the very last sync: everything before it is durable.
  Outcome outcome = cutAt({totalSyncs, false, 1});
  ASSERT_EQ(loadDb(0), SDK_DB_OK);
  EXPECT_EQ(termsdk::db::integrityCheck(), "ok");
  ASSERT_EQ(outcome.inFlightStan, stanOf(kPurchases - 1));
  ASSERT_EQ(findTransactionByStan(outcome.inFlightStan.c_str(), 6), SDK_DB_OK);
  EXPECT_EQ(currentTransaction.Status, TS_REQUEST_SUCCEED_PRINT)
      << "the final status was never synced, so the row must be one step back";
}

}  // namespace
