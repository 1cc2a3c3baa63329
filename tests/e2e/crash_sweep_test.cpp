// Power cuts in the middle of customer transactions, the bounded part that runs every time: the
// purchase cut at every database commit, every link send and every answer received while the host
// loses the purchase's answer, a sample of the other services and host faults, and transient link
// failures met on the way. The whole cross is crash_sweep_long.cpp (label "long").
#include <gtest/gtest.h>

#include "crash_rig.h"

namespace {

using crash::Cut;
using crash::Host;

TEST(CrashSweep, PurchaseCutAtEveryPointWhileTheAnswerIsLost) {
  crash::Record record;
  const crash::Service& purchase = *crash::serviceNamed("purchase");
  for (Cut cut : {Cut::Commit, Cut::Send, Cut::Receive}) record.sweep(purchase, cut, Host::AnswerLost);
  record.print();
}

// One row per trial: a cut point picked where each flow does something worth losing.
struct Sample {
  const char* service;
  Cut cut;
  int n;
  Host host;
};

TEST(CrashSweep, SampleOfTheOtherServicesAndHostFaults) {
  const Sample samples[] = {
      // Approved on the host, the power gone before the terminal heard of it.
      {"purchase", Cut::Receive, 1, Host::DownAtRestart},
      // The advice about to leave when the power goes, and the host away at the restart.
      {"purchase", Cut::Send, 2, Host::DownAtRestart},
      // The reversal of a late answer cut on its way out.
      {"purchase", Cut::Send, 2, Host::AnswerLate},
      {"purchase-id", Cut::Commit, 4, Host::AnswerLost},
      {"bill", Cut::Receive, 1, Host::DownAtRestart},
      {"voucher", Cut::Commit, 5, Host::DownAtRestart},
      {"topup", Cut::Send, 1, Host::DownAtRestart},
  };
  crash::Record record;
  for (const Sample& s : samples) record.trial(*crash::serviceNamed(s.service), s.cut, s.n, s.host);
  record.print();
}

// Link failures that pass: the request's send or connection fails once or twice and the link then
// works again (the reversal or the advice goes out at the next attempt), with a power cut after.
TEST(CrashSweep, TransientLinkFailuresThroughAPurchase) {
  const struct {
    Cut cut;
    int n;
    crash::Transient link;
  } samples[] = {
      {Cut::Send, 2, crash::failSends(1, 1)},
      {Cut::Send, 3, crash::failSends(2, 1)},
      {Cut::Send, 2, crash::failSends(2, 2)},
      {Cut::Send, 1, crash::failConnects(2, 2)},
      {Cut::Receive, 1, crash::failConnects(2, 1)},
  };
  crash::Record record;
  for (const auto& s : samples) record.trial(*crash::serviceNamed("purchase"), s.cut, s.n, Host::AnswerLost, s.link);
  record.print();
}

}  // namespace
