// The terminal from power-on to its idle screen, the idle keys, and the idle timers at a high time
// scale, on the real payterm binary.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "terminal_process.h"
#include "ui_message.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Collects device events until one holding every part has been seen, or the time is up.
std::string collectEventsUntil(paytest::TerminalProcess& terminal, std::vector<std::string> parts, int ms) {
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::string e = terminal.command("events", 500);
    if (contains(e, "\"ok\":true")) seen += e;
    bool all = true;
    for (const auto& p : parts) all = all && contains(seen, p);
    if (all || std::chrono::steady_clock::now() > deadline) return seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Waits until the trace holds a text.
bool traceShows(paytest::TerminalProcess& terminal, const std::string& text, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!contains(terminal.readFile("trace.log"), text)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(IdleScreen, StartsToTheIdleScreenAndFixesItsSettings) {
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  // A setting.ini of the terminal's own: its MaxTransactions is ignored, 10000 always applies.
  terminal.writeFile("mtd0/res/setting.ini", "[MISC]\nMaxTransactions=500\nLanguage=1\n");
  terminal.start(20);
  std::string idle = terminal.command("wait G3QMR202206291002 20000");
  ASSERT_TRUE(contains(idle, "\"ok\":true")) << idle;

  std::string ini = terminal.readFile("mtd0/res/setting.ini");
  EXPECT_TRUE(contains(ini, "[DATABASE]\nMaxTransactions=10000\n")) << ini;
  EXPECT_TRUE(contains(ini, "SerialNo=G3D000000001")) << ini;
  EXPECT_TRUE(contains(ini, "MaxTransactions=500")) << "the value read stays in the file";

  std::string shot = terminal.command("snapshot idle.png");
  EXPECT_TRUE(contains(shot, "\"ok\":true")) << shot;
  EXPECT_FALSE(terminal.readFile("idle.png").empty());
}

TEST(IdleScreen, KeysDispatchAsTheIdleTableSays) {
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  terminal.start(20);
  ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
  terminal.command("events");   // forget the start-up events

  // ENTER does nothing on the idle screen; ESC only writes a trace line. The keys are taken in
  // order, so once ESC's action is traced ENTER has been handled: it ran no action, played
  // nothing, and the idle screen is still up.
  terminal.command("key ENTER");
  terminal.command("key CANCEL");
  EXPECT_TRUE(traceShows(terminal, "cancelMenu::machine model[G3]", 10000));
  ASSERT_TRUE(traceShows(terminal, "::cancelMenu[", 10000));
  std::string trace = terminal.readFile("trace.log");
  size_t action = trace.find("splashMenuAction[");
  ASSERT_NE(action, std::string::npos);
  EXPECT_EQ(trace.find("splashMenuAction[", action + 1), std::string::npos)
      << "ENTER ran an action:\n" << trace.substr(action);
  EXPECT_NE(trace.find("::cancelMenu[", action), std::string::npos) << trace.substr(action);
  std::string quiet = terminal.command("events");
  EXPECT_FALSE(contains(quiet, ".wav") || contains(quiet, "\"reboot\"") || contains(quiet, "\"halt\"")) << quiet;
  EXPECT_TRUE(contains(terminal.command("screen"), "G3QMR"));

  // UP and DOWN play the two sounds.
  terminal.command("key UP");
  terminal.command("key DOWN");
  std::string events = collectEventsUntil(terminal, {"beepok.wav", "beepfail.wav"}, 10000);
  EXPECT_TRUE(contains(events, "beepok.wav")) << events;
  EXPECT_TRUE(contains(events, "beepfail.wav")) << events;

  // Key 6 asks before it reboots; ENTER reboots, and the terminal comes back to its idle screen.
  terminal.command("key F6");
  std::string question = terminal.command("wait " + paytest::uiMessage(203, false) + " 10000");
  ASSERT_TRUE(contains(question, "\"ok\":true")) << question;
  EXPECT_TRUE(contains(question, "\"title\":\"" + paytest::uiMessage(67, false) + "\"")) << question;
  terminal.command("key ENTER");
  std::string afterReboot = collectEventsUntil(terminal, {"\"event\":\"reboot\""}, 20000);
  EXPECT_TRUE(contains(afterReboot, "\"event\":\"reboot\"")) << afterReboot;
  EXPECT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
}

TEST(IdleScreen, IdleMinutesDimStandbyAndTurnOff) {
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  terminal.writeFile("mtd0/res/setting.ini", "[MISC]\nStandbyTimeout=1\nTurnoffTimeout=3\n");
  // 600 times faster: an idle minute passes in a tenth of a second.
  terminal.start(600);
  ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
  std::string seen = collectEventsUntil(terminal, {"\"event\":\"halt\""}, 30000);
  EXPECT_TRUE(contains(seen, "\"event\":\"contrast\",\"time\"")) << seen;
  EXPECT_TRUE(contains(seen, "\"level\":0")) << "the screen dims after the first idle minute";
  EXPECT_TRUE(contains(seen, "\"event\":\"idle\"")) << "standby every minute";
  ASSERT_TRUE(contains(seen, "\"event\":\"halt\"")) << seen;
  int status = -1;
  ASSERT_TRUE(terminal.exited(&status, 10000)) << "a halt powers the emulated terminal off";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
