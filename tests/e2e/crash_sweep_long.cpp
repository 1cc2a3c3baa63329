// The whole power-cut sweep (label "long", `scripts/test --long`): every customer service that
// moves money, cut at every database commit, every link send and every answer received, crossed
// with the host losing the answer, answering after the terminal stopped waiting, and being down
// when the terminal comes back; then cuts at random moments (the seed is printed; set
// PAYTERM_CRASH_SEED to run one again).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crash_rig.h"

namespace {

using crash::Cut;
using crash::Host;

class CrashSweepLong : public ::testing::TestWithParam<std::string> {};

TEST_P(CrashSweepLong, EveryCutPointWithEveryHostFault) {
  crash::Record record;
  const crash::Service& service = *crash::serviceNamed(GetParam());
  for (Host host : {Host::AnswerLost, Host::AnswerLate, Host::DownAtRestart})
    for (Cut cut : {Cut::Commit, Cut::Send, Cut::Receive}) record.sweep(service, cut, host);
  record.print();
}

// The top-up is swept on its own below.
INSTANTIATE_TEST_SUITE_P(Services, CrashSweepLong, ::testing::Values("purchase", "purchase-id", "bill", "voucher"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The top-up is never reversed by the terminal: a hold it left (answer lost, late or cut away)
// is released by the host's cut-over, which the check runs first.
TEST(CrashSweepTopup, EveryCutPointWithEveryHostFaultLeavesNoHold) {
  crash::Record record;
  const crash::Service& service = *crash::serviceNamed("topup");
  for (Host host : {Host::AnswerLost, Host::AnswerLate, Host::DownAtRestart})
    for (Cut cut : {Cut::Commit, Cut::Send, Cut::Receive}) record.sweep(service, cut, host);
  record.print();
}

TEST(CrashRandom, HundredCutsAtRandomMoments) {
  unsigned seed = std::random_device{}();
  if (const char* given = std::getenv("PAYTERM_CRASH_SEED")) seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  std::printf("crash random: seed %u\n", seed);
  std::fflush(stdout);
  std::mt19937 random(seed);
  const std::vector<crash::Service>& services = crash::services();
  crash::Record record;
  for (int i = 0; i < 100; ++i) {
    const crash::Service& service = services[random() % services.size()];
    const Cut cut = static_cast<Cut>(random() % 3);
    const Host host = static_cast<Host>(random() % 3);
    // Past the last point of its kind the flow runs whole: a trial without a cut is checked too.
    const int n = 1 + static_cast<int>(random() % (cut == Cut::Commit ? 12 : 3));
    record.trial(service, cut, n, host);
  }
  record.print();
}

}  // namespace
