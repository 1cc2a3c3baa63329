// The link against the real acquirer simulator: a logon built by the terminal's own dialect goes
// out through the exchange and its answer comes back whole, MAC and working keys accepted.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/telm.h"
#include "link_fixture.h"
#include "record/config_record.h"
#include "record/transaction_record.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace linktest {
namespace {

#ifdef ACQUIRER_SIM_PATH
// acquirer-sim on a free loopback port with a ledger in a temporary folder.
class AcquirerSim {
 public:
  AcquirerSim() {
    if (dir_.empty()) return;
    paytest::SimLaunch launch{{"--ledger", dir_ + "/ledger.db"}, dir_ + "/sim.log", false, 0, -1};
    paytest::SimPorts started = paytest::launchSim(ACQUIRER_SIM_PATH, launch);
    pid_ = started.pid;
    port_ = started.host;
  }
  ~AcquirerSim() { paytest::stopSim(pid_); }
  int port() const { return port_; }

 private:
  paytest::TempDir temp_{"acquirer-link"};
  std::string dir_ = temp_.path();
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST_F(LinkTest, LogonWithTheAcquirerSimulator) {
  AcquirerSim sim;
  ASSERT_GT(sim.port(), 0);
  gprsTo("127.0.0.1", sim.port());
  ASSERT_EQ(loadDb(1), 0);
  setField(config.TerminalNo, "12345678");
  setField(config.MerchantNo, "123456789012345");
  std::snprintf(setting.SerialNo, sizeof setting.SerialNo, "%s", "G3D000000001");
  ASSERT_EQ(injectMasterKeyFormulla(), SDK_OK);
  currentTransaction = TransactionRecord{};

  for (int round = 0; round < 2; ++round) {
    unsigned char request[LINK_ANSWER_SIZE], answer[LINK_ANSWER_SIZE];
    int length = getNetworkTransactionTELM(request, sizeof request);
    ASSERT_GT(length, 0);
    int answerLength = 0;
    ASSERT_EQ(trxAction(request, length, answer, &answerLength, 1, 1, 70, 1, 1), 1) << "round " << round;
    ASSERT_GT(answerLength, TELM_FRAME_HEADER);
    EXPECT_EQ(std::atoi(std::string(reinterpret_cast<char*>(answer), TELM_FRAME_HEADER).c_str()),
              answerLength - TELM_FRAME_HEADER);
    EXPECT_EQ(parseLogonTransactionTELM(answer, answerLength), 0) << "round " << round;
    EXPECT_EQ(connectionStatus, CONNECTION_UP);
  }
}

#else
TEST_F(LinkTest, LogonWithTheAcquirerSimulator) { GTEST_SKIP() << "built without acquirer-sim"; }
#endif

}  // namespace
}  // namespace linktest
