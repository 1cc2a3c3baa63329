// The terminal in its window on a virtual X display (Xvfb), in service against the real
// acquirer-sim: real X mouse clicks on the card menu and the keypad pay, and a picture of the whole
// window shows the screen as the terminal drew it and the receipt on the printer roll.
//
// PAYTERM_WINDOW_SHOT=FILE keeps that picture (scripts/window-shot).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/png.h"
#include "in_service.h"

namespace {

namespace fs = std::filesystem;
using paytest::contains;

// The programs the test needs from the machine, found on PATH.
std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// An Xvfb server on a display number it picks itself (-displayfd), stopped with the object.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& xvfb) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int devNull = ::open("/dev/null", O_WRONLY);
      dup2(devNull, 1);
      dup2(devNull, 2);
      const std::string fd = std::to_string(fds[1]);
      execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1400x700x24", "-nolisten",
            "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  std::string name;   // ":N", empty when it did not start

 private:
  pid_t pid_ = -1;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

bool readPicture(const std::string& path, Picture* p) { return termsdk::readRgbPng(path, &p->width, &p->height, &p->rgb); }

struct Place {
  int x = 0, y = 0, w = 0, h = 0;
};

// A session on a virtual display: the programs it needs, the display, and the terminal's window
// on it, clicked by the names its layout file gives.
class XSession {
 public:
  ~XSession() {
    display_.reset();
    if (started_ && displayBefore_.empty()) unsetenv("DISPLAY");
    else if (started_) setenv("DISPLAY", displayBefore_.c_str(), 1);
  }
  // The first program the session needs that the machine lacks; "" when it has them all.
  std::string missing() {
    for (const char* program : {"Xvfb", "xdotool", "import"}) {
      tools_[program] = onPath(program);
      if (tools_[program].empty()) return program;
    }
    return "";
  }
  // Starts the display and points DISPLAY at it, for the terminal and the tools.
  bool startDisplay() {
    display_ = std::make_unique<VirtualDisplay>(tools_["Xvfb"]);
    if (display_->name.empty()) return false;
    const char* before = std::getenv("DISPLAY");
    if (before) displayBefore_ = before;
    setenv("DISPLAY", display_->name.c_str(), 1);
    started_ = true;
    return true;
  }
  // The terminal's window and the places of its parts; "" or what is missing.
  std::string findWindow(const std::string& root) {
    std::ifstream layout(root + "/window.layout");
    Place p;
    std::string name;
    while (layout >> p.x >> p.y >> p.w >> p.h && std::getline(layout, name)) places[name.substr(1)] = p;
    if (!places.count("roll") || !places.count("screen")) return "no window layout";
    paytest::ToolRun found = run("xdotool", {"search", "--sync", "--name", "^payterm$"});
    std::istringstream(found.out) >> windowId_;
    return windowId_.empty() ? "no window: " + found.all() : "";
  }
  // A left click in the middle of the named place, as the X server delivers a person's click.
  void click(const std::string& name) {
    ASSERT_TRUE(places.count(name)) << "no " << name << " in the window";
    const Place& p = places[name];
    paytest::ToolRun r = run("xdotool", {"mousemove", "--window", windowId_, std::to_string(p.x + p.w / 2),
                                         std::to_string(p.y + p.h / 2), "click", "1"});
    ASSERT_EQ(r.status, 0) << r.all();
  }
  void clickKeys(const std::string& keys) {
    for (char k : keys) click(k == 'E' ? "key Enter" : std::string("key ") + k);
  }
  // The picture of the whole window as the X server shows it.
  bool shoot(const std::string& path, Picture* picture) {
    return run("import", {"-window", windowId_, path}).status == 0 && readPicture(path, picture);
  }

  std::map<std::string, Place> places;

 private:
  paytest::ToolRun run(const std::string& tool, const std::vector<std::string>& args) {
    return paytest::runProgram(tools_[tool], args);
  }

  std::map<std::string, std::string> tools_;
  std::unique_ptr<VirtualDisplay> display_;
  std::string displayBefore_;
  bool started_ = false;
  std::string windowId_;
};

// The window's power button and its switched-off screen.
constexpr uint32_t kPowerButtonColour = 0x2E7D32, kDarkScreen = 0x08080A;

constexpr char kSkipReason[] = " is not installed (scripts/setup installs xvfb, xdotool and imagemagick)";

class WindowedTerminal : public paytest::InService {
 protected:
  void SetUp() override {
    if (std::string lacking = x.missing(); !lacking.empty()) GTEST_SKIP() << lacking << kSkipReason;
    ASSERT_TRUE(x.startDisplay()) << "Xvfb did not start";
    terminal.frontEnd = "--window";
    // The result screen waits for Enter, so that the picture can show it beside the receipt.
    settings.push_back({"RECEIT", "SupervisorCustomerReceit", "0"});
    timeScale = 10;
    InService::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(x.findWindow(terminal.root()), "");
  }

  // A purchase of the demo card from the card menu to its result, all by clicks.
  void pay(const std::string& amount) {
    x.click("cards");
    x.click("card Demo card 7893");
    ASSERT_FALSE(keys.waitFor(paytest::uiMessage(36)).empty()) << "no customer menu: " << terminal.command("screen");
    x.clickKeys("1");
    ASSERT_FALSE(keys.waitFor("Enter amount").empty()) << terminal.command("screen");
    x.clickKeys(amount);
    ASSERT_FALSE(keys.waitFor(paytest::literal(amount.substr(0, amount.size() - 3) + ",000")).empty())
        << terminal.command("screen");
    x.clickKeys("E");
    ASSERT_FALSE(keys.waitFor("Enter PIN").empty()) << terminal.command("screen");
    x.clickKeys("1234E");
    ASSERT_FALSE(keys.waitFor("Terminal: 12345678", 20000).empty()) << "no result: " << terminal.command("screen");
  }

  XSession x;
};

// What the picture's screen and roll show, against what the terminal says it drew and printed;
// "" when both match.
std::string compare(const Picture& shot, const Place& screen, const Picture& drawn, const Place& roll,
                    const Picture& ticket) {
  const int scale = screen.w / drawn.width;
  if (shot.width < roll.x + roll.w || shot.height < roll.y + roll.h) return "the picture is smaller than the window";
  for (int y = 0; y < screen.h; ++y)
    for (int x = 0; x < screen.w; ++x)
      if (shot.at(screen.x + x, screen.y + y) != drawn.at(x / scale, y / scale))
        return "the screen differs at " + std::to_string(x) + "," + std::to_string(y);
  // The newest paper sits at the roll's bottom edge, in the middle of the roll: the last rows of
  // the last ticket, dot for dot (burnt dots dark, the rest light).
  const int left = roll.x + (roll.w - ticket.width) / 2;
  const int rows = std::min(ticket.height, roll.h);
  int ink = 0;
  for (int r = 1; r <= rows; ++r)
    for (int x = 0; x < ticket.width; ++x) {
      const bool burnt = (ticket.at(x, ticket.height - r) & 0xFF) < 128;
      const bool dark = (shot.at(left + x, roll.y + roll.h - r) & 0xFF) < 128;
      if (burnt != dark) return "the roll differs from the ticket " + std::to_string(r) + " rows from its end";
      ink += burnt;
    }
  return ink > 0 ? "" : "the roll is blank";
}

TEST_F(WindowedTerminal, ClicksPayAndThePictureShowsScreenKeypadAndReceipt) {
  // The first purchase prints its receipts onto the roll; the picture is taken on the second's
  // result, before its receipts.
  pay("120000");
  x.clickKeys("E");
  ASSERT_FALSE(keys.waitFor("G3QMR", 20000).empty()) << terminal.command("screen");
  const std::vector<std::string> tickets = ticketTexts();
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_TRUE(contains(tickets[0], "Customer copy")) << tickets[0];
  EXPECT_EQ(sim->ledgerLine(), "consistent open=0 confirmed=1 reversed=0") << sim->ledgerReport();
  pay("50000");
  if (HasFatalFailure()) return;

  Picture ticket;
  ASSERT_TRUE(readPicture(terminal.root() + "/printer/0002.png", &ticket));
  // The window draws at its own pace: look until the picture shows the result as the terminal
  // drew it and the last receipt on the roll, or give up.
  const std::string shotPath = terminal.root() + "/window.png", drawnPath = terminal.root() + "/drawn.png";
  std::string why = "no picture";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!why.empty() && std::chrono::steady_clock::now() < giveUp) {
    Picture shot, drawn;
    terminal.command("snapshot " + drawnPath);
    if (!x.shoot(shotPath, &shot) || !readPicture(drawnPath, &drawn)) continue;
    why = compare(shot, x.places["screen"], drawn, x.places["roll"], ticket);
  }
  EXPECT_EQ(why, "");
  // The result waits for Enter: it was on the screen before the pictures and is still there.
  EXPECT_TRUE(contains(terminal.command("screen"), "50,000")) << "the result is no longer on the screen";
  if (const char* keep = std::getenv("PAYTERM_WINDOW_SHOT")) fs::copy_file(shotPath, keep, fs::copy_options::overwrite_existing);
}

// A fresh terminal in its window: the device toggles switch what the emulated hardware reports,
// and after a halt the power button starts the terminal again.
class WindowedFreshTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string lacking = x.missing(); !lacking.empty()) GTEST_SKIP() << lacking << kSkipReason;
    ASSERT_TRUE(x.startDisplay()) << "Xvfb did not start";
    terminal.writeFile("mtd0/res/setting.ini", "[MISC]\nLanguage=1\n");
    terminal.frontEnd = "--window";
    terminal.start(20);
    ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true")) << terminal.command("screen");
    ASSERT_EQ(x.findWindow(terminal.root()), "");
  }
  void TearDown() override { terminal.stop(); }

  paytest::TerminalProcess terminal{PAYTERM_BINARY};
  XSession x;
};

TEST_F(WindowedFreshTerminal, TogglesSwitchTheDeviceAndThePowerButtonStartsItAgain) {
  const struct {
    const char* toggle;
    const char* line;   // device.ini after one click
  } toggles[] = {{"toggle paper", "Paper=0"},    {"toggle power", "ExternalPower=0"},
                 {"toggle battery", "Battery=3"}, {"toggle sim", "Present=0"},
                 {"toggle connect-refused", "ConnectRefused=1"}};
  for (const auto& t : toggles) {
    x.click(t.toggle);
    // A click reaches the window through the X server: look until its change is written.
    std::string device;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!contains(device, t.line) && std::chrono::steady_clock::now() < giveUp)
      device = terminal.readFile("device.ini");
    EXPECT_TRUE(contains(device, t.line)) << t.toggle << "\n" << device;
  }

  // The main menu's turn-off, by clicks: F1 (again if the idle screen flushed it), 5, Enter.
  std::string menu;
  for (int i = 0; i < 5 && !contains(menu, "\"ok\":true"); ++i) {
    x.click("key F1");
    menu = terminal.command("wait Main.menu 3000");
  }
  ASSERT_TRUE(contains(menu, "\"ok\":true")) << menu;
  x.clickKeys("5");
  ASSERT_TRUE(contains(terminal.command("wait " + paytest::literal(paytest::uiMessage(203)) + " 10000"), "\"ok\":true"))
      << terminal.command("screen");
  x.clickKeys("E");
  // Off, the window shows the power button on a dark screen; the process waits for it.
  const Place& button = x.places["power-on"];
  const std::string shotPath = terminal.root() + "/off.png";
  bool off = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!off && std::chrono::steady_clock::now() < giveUp) {
    Picture shot;
    off = x.shoot(shotPath, &shot) && shot.at(button.x + 4, button.y + 4) == kPowerButtonColour &&
          shot.at(x.places["screen"].x + 4, x.places["screen"].y + 4) == kDarkScreen;
  }
  ASSERT_TRUE(off) << "no power button after the halt: " << terminal.command("events");
  const pid_t before = terminal.pid();
  x.click("power-on");
  EXPECT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true")) << "not started again";
  EXPECT_EQ(terminal.pid(), before);
  EXPECT_FALSE(terminal.exited(nullptr, 0)) << "the power button starts the same terminal again";
}

}  // namespace
