// The simulator and its load tool as programs: their command lines, how they stop, and the files
// they leave.
#include <gtest/gtest.h>

#include <cstring>

#include "sim_harness.h"

using namespace acqtest;

namespace {

// Runs a command line (program and blank-separated arguments) with its standard output and error
// kept apart.
paytest::ToolRun runApart(const std::string& command) {
  std::vector<std::string> args = paytest::words(command);
  std::string program = args.front();
  args.erase(args.begin());
  return paytest::runProgram(program, args);
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST(AcquirerProcess, HelpAndOptionMistakes) {
  const std::string sim = ACQUIRER_SIM_PATH, loadgen = ACQUIRER_LOADGEN_PATH;
  struct Case {
    std::string command;
    int status;
    const char* says;  // in the usage text on stdout (status 0) or the one error line (status 2)
  };
  const Case cases[] = {
      {sim + " --help", 0, "--frame-timeout-ms MS"},
      {sim + " ledger --help", 0, "--summary"},
      {loadgen + " --help", 0, "--connections N"},
      {sim + " --bogus", 2, "acquirer-sim: unknown option '--bogus'"},
      {sim + " --config", 2, "acquirer-sim: --config needs a value"},
      {sim + " --frame-timeout-ms soon", 2, "acquirer-sim: --frame-timeout-ms wants a whole number"},
      {sim + " --listen nowhere", 2, "acquirer-sim: --listen wants HOST:PORT"},
      {sim + " ledger --bogus", 2, "acquirer-sim: ledger: unknown option '--bogus'"},
      {sim + " ledger", 2, "acquirer-sim: ledger: --ledger FILE is required"},
      {sim + " ledger --ledger", 2, "acquirer-sim: ledger: --ledger needs a value"},
      {sim + " ledger --summary --help", 0, "--summary"},
      {sim + " cutover --help", 0, "cutover --ledger FILE"},
      {sim + " cutover --summary", 2, "acquirer-sim: cutover: unknown option '--summary'"},
      {sim + " cutover", 2, "acquirer-sim: cutover: --ledger FILE is required"},
      // A flag takes no value, and the words are read in order: a mistake before --help stops.
      {sim + " --verbose --bogus", 2, "acquirer-sim: unknown option '--bogus'"},
      {sim + " --bogus --help", 2, "acquirer-sim: unknown option '--bogus'"},
      {loadgen + " --bogus", 2, "acquirer-loadgen: unknown option '--bogus'"},
      {loadgen + " --connections many", 2, "acquirer-loadgen: --connections wants a whole number"},
      {loadgen + " --rate", 2, "acquirer-loadgen: --rate needs a value"},
  };
  for (const auto& c : cases) {
    paytest::ToolRun r = runApart(c.command);
    EXPECT_EQ(r.status, c.status) << c.command;
    if (c.status == 0) {
      EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << c.command << "\n" << r.out;
      EXPECT_NE(r.out.find(c.says), std::string::npos) << c.command << "\n" << r.out;
      EXPECT_EQ(r.err, "") << c.command;
    } else {
      EXPECT_EQ(r.out, "") << c.command;
      EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << c.command << "\n" << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.command << "\n" << r.err;
    }
  }
}

TEST(AcquirerProcess, SigtermAndSigintStopItCleanly) {
  terminalReady();
  for (int signal : {SIGTERM, SIGINT}) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready()) << sim.log();
    Term term(sim);
    ASSERT_EQ(term.code(term.financial("1000")), "00");
    EXPECT_EQ(sim.stop(signal), 0) << strsignal(signal);
    EXPECT_NE(sim.log().find("acquirer-sim: stopped, ledger closed"), std::string::npos) << sim.log();
    // A ledger closed in order has folded its write-ahead log back into the database.
    EXPECT_FALSE(std::filesystem::exists(sim.ledger + "-wal")) << strsignal(signal);
    EXPECT_EQ(sim.ledgerLine(), "consistent open=1 confirmed=0 reversed=0");
  }
}

// The ledger holds every terminal's clear working keys: nobody but its owner may read it, even
// when the host runs under umask 000.
TEST(AcquirerProcess, LedgerFilesArePrivateUnderUmask000) {
  terminalReady();
  SimProcess sim(SimOptions{"", {}, 0, 0});
  ASSERT_TRUE(sim.ready()) << sim.log();
  Term term(sim);
  ASSERT_EQ(term.code(term.logon()), "00");  // the new keys are written
  for (const char* suffix : {"", "-wal", "-shm"})
    EXPECT_EQ(modeOf(sim.ledger + suffix), 0600u) << "ledger" << suffix;
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_EQ(modeOf(sim.ledger), 0600u);
  ASSERT_EQ(injectMasterKeyFormulla(), SDK_OK);
}

// The side-by-side speed run: the floor answers the load tool's logons, purchases and advices,
// every pair is approved by both servers, the simulator's ledger adds up, and both ratios are
// printed. The counts are small: this checks that the run works; how fast is the run's own output.
TEST(AcquirerProcess, SpeedRunSetsTheSimulatorBesideItsFloor) {
  paytest::ToolRun run = paytest::runProgram(
      "/usr/bin/env", {"PAIRS=300", "CONNECTIONS=8", "RATE=300", "RATE_PAIRS=150",
                       std::string(PAYTERM_SOURCE_DIR) + "/scripts/sim-speed", PAYTERM_BINARY_DIR});
  ASSERT_EQ(run.status, 0) << run.all();
  std::string all = run.all();
  size_t approved = 0;
  for (size_t at = all.find("declined=0 failed=0"); at != std::string::npos; at = all.find("declined=0 failed=0", at + 1))
    ++approved;
  EXPECT_EQ(approved, 4u) << all;
  EXPECT_NE(all.find("ledger: consistent open=0 confirmed=450"), std::string::npos) << all;
  EXPECT_NE(run.out.find("throughput: acquirer-sim"), std::string::npos) << all;
  EXPECT_NE(run.out.find("pair p99 at 300 pairs/s"), std::string::npos) << all;
  // Both servers are gone when the run ends.
  for (const char* server : {"floor at ", "acquirer-sim at "}) {
    size_t at = run.err.find(server);
    ASSERT_NE(at, std::string::npos) << server << "\n" << all;
    acquirer::Endpoint endpoint;
    size_t from = at + std::strlen(server);
    ASSERT_TRUE(acquirer::parseEndpoint(run.err.substr(from, run.err.find('\n', from) - from), endpoint));
    acquirer::Connection c;
    EXPECT_FALSE(c.open(endpoint, 1000)) << server << " still running";
  }
}
