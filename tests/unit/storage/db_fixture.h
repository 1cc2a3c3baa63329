// A fresh transaction database in the test program's terminal root for every test.
#ifndef PAYTERM_TEST_STORAGE_DB_FIXTURE_H
#define PAYTERM_TEST_STORAGE_DB_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "db/database.h"
#include "storage/database.h"
#include "storage/status_store.h"
#include "terminal_root.h"

// Fixture whose SetUp gives each test an empty database in the test terminal root, with the global
// currentTransaction cleared. The helpers below work through that same global, so a test sees the
// record they last wrote.
class FreshDb : public ::testing::Test {
 protected:
  void SetUp() override {
    // The terminal root is set up before loadDb(1) opens the database file inside it.
    paytest::terminalRoot();
    // loadDb(1) starts from an empty database: any database left by an earlier test is discarded,
    // as Schema's fresh-start test checks.
    ASSERT_EQ(loadDb(1), SDK_DB_OK);
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
  }

  // Stores a transaction with the given texts; returns its ID.
  static int32_t addTransaction(const char* dateTime, const char* stan = "000001", const char* rrn = "",
                                int status = TS_BUILD_REQUEST) {
    // Clearing first keeps fields set on the previous record, such as a Price, out of this new
    // row.
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    setField(currentTransaction.MTI, "0200");
    setField(currentTransaction.ProcessCode, PROCESS_CODE_PURCHASE);
    setField(currentTransaction.DateTime, dateTime);
    setField(currentTransaction.StanNo, stan);
    setField(currentTransaction.RRN, rrn);
    currentTransaction.Status = status;
    // EXPECT rather than ASSERT because this helper returns a value. The returned ID is the key
    // that insertTransaction wrote back into currentTransaction.
    EXPECT_EQ(insertTransaction(), SDK_DB_OK);
    return currentTransaction.ID;
  }

  static std::string dbPath() { return paytest::rootPath("mtd0/app/DataBase.db"); }
};

#endif
