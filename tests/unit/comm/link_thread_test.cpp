// The link thread of the customer menu and the menu's side of it: the thread brings the link up
// while the menu runs; the menu clears connectionWanted, takes the link down, joins the thread and
// takes the link down once more. A set-up that ends after the menu gave up must leave no link.
#include <pthread.h>

#include <cstdint>
#include <random>

#include "link_fixture.h"

namespace linktest {
namespace {

// The menu's ending, as the customer menu runs it.
int endMenu(pthread_t thread) {
  connectionWanted = 0;
  remoteDisconnectX();
  void* result = nullptr;
  EXPECT_EQ(pthread_join(thread, &result), 0);
  remoteDisconnectX();
  return static_cast<int>(reinterpret_cast<intptr_t>(result));
}

bool linkIsUp() { return sdkCommSendData(reinterpret_cast<const unsigned char*>("0000"), 4, 1) == SDK_OK; }

void waitForStatus(LinkState status) {
  for (int i = 0; i < 500 && connectionStatus != status; ++i) pause(2);
}

TEST_F(LinkTest, ThreadBringsTheLinkUpForTheDriver) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  pthread_t thread;
  ASSERT_EQ(startLinkThread(&thread), 0);
  waitForStatus(CONNECTION_UP);
  EXPECT_EQ(connectionStatus, CONNECTION_UP);
  EXPECT_TRUE(linkIsUp());
  EXPECT_EQ(endMenu(thread), SDK_OK);
  EXPECT_EQ(connectionStatus, CONNECTION_NONE);
  EXPECT_FALSE(linkIsUp());
}

TEST_F(LinkTest, LateSetUpIsDroppedWhenTheMenuHasGivenUp) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  // The network takes its time; the menu ends while the thread still waits for it.
  termsdk::setDeviceValue("LINK", "ConnectDelayMs", "20000");
  pthread_t thread;
  ASSERT_EQ(startLinkThread(&thread), 0);
  waitForStatus(CONNECTION_SETTING_UP);
  EXPECT_EQ(connectionStatus, CONNECTION_SETTING_UP);
  EXPECT_EQ(endMenu(thread), -1);
  EXPECT_EQ(connectionStatus, CONNECTION_NONE);
  EXPECT_FALSE(linkIsUp());
}

TEST_F(LinkTest, SetUpFinishingAfterConnectionWantedClearedLeavesNoLink) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  termsdk::setDeviceValue("LINK", "ConnectDelayMs", "5000");
  pthread_t thread;
  ASSERT_EQ(startLinkThread(&thread), 0);
  waitForStatus(CONNECTION_SETTING_UP);
  // Nobody takes the link down: the connection comes up, but nobody wants it any more.
  connectionWanted = 0;
  void* result = nullptr;
  ASSERT_EQ(pthread_join(thread, &result), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(result), -1);
  EXPECT_EQ(connectionStatus, CONNECTION_NONE);
  EXPECT_FALSE(linkIsUp());
}

// The SIM check runs on the menu's thread, before any thread starts: the link thread never reads
// or trims the settings the application thread reads.
TEST_F(LinkTest, SimRefusalStartsNoThreadAndNoLink) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  setting.SupportSimCardRegister = 1;
  setting.SimCardId[0] = '\0';
  pthread_t thread;
  EXPECT_EQ(startLinkThread(&thread), RESULT_SIM_REFUSED);
  EXPECT_EQ(connectionStatus, CONNECTION_FAILED);
  EXPECT_EQ(host.accepted(), 0);
}

// "setting up" is stored before the thread starts: a driver that polls at once waits for the
// set-up instead of reading the state of the link before it.
TEST_F(LinkTest, SettingUpIsStoredBeforeTheThreadRuns) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  termsdk::setDeviceValue("LINK", "ConnectDelayMs", "2000");
  connectionStatus = CONNECTION_FAILED;   // what an earlier failed set-up left
  pthread_t thread;
  ASSERT_EQ(startLinkThread(&thread), 0);
  const LinkState seen = connectionStatus;
  EXPECT_TRUE(seen == CONNECTION_SETTING_UP || seen == CONNECTION_UP) << seen;
  EXPECT_TRUE(waitForLink(5000, 5));
  EXPECT_TRUE(linkIsUp());
  EXPECT_EQ(endMenu(thread), SDK_OK);
}

// The driver's give-up and the thread's result land in any order (the network's set-up time
// straddles the driver's wait). A late "up" used to overwrite the give-up and leave a link nobody
// used; now whichever move comes first stands, and what the driver saw is what is left.
// Run under ThreadSanitizer too.
TEST_F(LinkTest, WaitForLinkRacesTheThread) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  std::mt19937 random(7);
  constexpr int kWaitMs = 1000;
  int sawUp = 0, gaveUp = 0;
  for (int round = 0; round < 40; ++round) {
    // Most rounds straddle the wait; every third is well inside it and every third well past it, so
    // that both outcomes come whatever a slow (sanitized, loaded) build adds to the thread's time.
    const int delayMs = round % 3 == 1 ? kWaitMs / 10 : round % 3 == 2 ? 3 * kWaitMs : kWaitMs - 300 + random() % 600;
    termsdk::setDeviceValue("LINK", "ConnectDelayMs", std::to_string(delayMs).c_str());
    pthread_t thread;
    ASSERT_EQ(startLinkThread(&thread), 0);
    bool up = waitForLink(kWaitMs, 1);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    if (up) {
      ++sawUp;
      EXPECT_EQ(connectionStatus, CONNECTION_UP) << "round " << round;
      EXPECT_TRUE(linkIsUp()) << "round " << round;
    } else {
      ++gaveUp;
      EXPECT_NE(connectionStatus, CONNECTION_UP) << "round " << round;
      EXPECT_FALSE(linkIsUp()) << "round " << round;
    }
    connectionWanted = 0;
    remoteDisconnectX();
  }
  // Both outcomes were walked.
  EXPECT_GT(sawUp, 0);
  EXPECT_GT(gaveUp, 0);
}

// The menu's disconnect lands anywhere in the thread's set-up (before, during, after the connect);
// whatever the order, the menu ends with no link and status 0. Run under ThreadSanitizer too.
TEST_F(LinkTest, MenuDisconnectRacesTheSetUp) {
  LoopbackHost host([&](int fd) { untilClosed(fd); });
  gprsTo(host);
  std::mt19937 random(2024);
  for (int round = 0; round < 60; ++round) {
    pthread_t thread;
    ASSERT_EQ(startLinkThread(&thread), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    int result = endMenu(thread);
    EXPECT_TRUE(result == SDK_OK || result == -1 || result == SDK_ERR) << "round " << round << ": " << result;
    EXPECT_EQ(connectionStatus, CONNECTION_NONE) << "round " << round;
    EXPECT_FALSE(linkIsUp()) << "round " << round;
  }
}

}  // namespace
}  // namespace linktest
