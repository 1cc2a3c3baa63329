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

class WindowedTerminal : public paytest::InService {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xdotool", "import"}) {
      tools_[program] = onPath(program);
      if (tools_[program].empty())
        GTEST_SKIP() << program << " is not installed (scripts/setup installs xvfb, xdotool and imagemagick)";
    }
    display_ = std::make_unique<VirtualDisplay>(tools_["Xvfb"]);
    ASSERT_FALSE(display_->name.empty()) << "Xvfb did not start";
    const char* before = std::getenv("DISPLAY");
    if (before) displayBefore_ = before;
    setenv("DISPLAY", display_->name.c_str(), 1);
    terminal.frontEnd = "--window";
    // The result screen waits for Enter, so that the picture can show it beside the receipt.
    settings.push_back({"RECEIT", "SupervisorCustomerReceit", "0"});
    timeScale = 10;
    InService::SetUp();
    if (HasFatalFailure()) return;
    std::ifstream layout(terminal.root() + "/window.layout");
    Place p;
    std::string name;
    while (layout >> p.x >> p.y >> p.w >> p.h && std::getline(layout, name)) places_[name.substr(1)] = p;
    ASSERT_TRUE(places_.count("roll") && places_.count("screen")) << "no window layout";
    paytest::ToolRun found = x("xdotool", {"search", "--sync", "--name", "^payterm$"});
    std::istringstream(found.out) >> windowId_;
    ASSERT_FALSE(windowId_.empty()) << found.all();
  }
  void TearDown() override {
    InService::TearDown();
    display_.reset();
    if (displayBefore_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", displayBefore_.c_str(), 1);
  }

  paytest::ToolRun x(const std::string& tool, const std::vector<std::string>& args) {
    return paytest::runProgram(tools_[tool], args);
  }
  // A left click in the middle of the named place, as the X server delivers a person's click.
  void click(const std::string& name) {
    ASSERT_TRUE(places_.count(name)) << "no " << name << " in the window";
    const Place& p = places_[name];
    paytest::ToolRun r = x("xdotool", {"mousemove", "--window", windowId_, std::to_string(p.x + p.w / 2),
                                       std::to_string(p.y + p.h / 2), "click", "1"});
    ASSERT_EQ(r.status, 0) << r.all();
  }
  void clickKeys(const std::string& keys) {
    for (char k : keys) click(k == 'E' ? "key Enter" : std::string("key ") + k);
  }
  // A purchase of the demo card from the card menu to its result, all by clicks.
  void pay(const std::string& amount) {
    click("cards");
    click("card Demo card 7893");
    ASSERT_FALSE(keys.waitFor(paytest::uiMessage(36)).empty()) << "no customer menu: " << terminal.command("screen");
    clickKeys("1");
    ASSERT_FALSE(keys.waitFor("Enter amount").empty()) << terminal.command("screen");
    clickKeys(amount);
    ASSERT_FALSE(keys.waitFor(paytest::literal(amount.substr(0, amount.size() - 3) + ",000")).empty())
        << terminal.command("screen");
    clickKeys("E");
    ASSERT_FALSE(keys.waitFor("Enter PIN").empty()) << terminal.command("screen");
    clickKeys("1234E");
    ASSERT_FALSE(keys.waitFor("Terminal: 12345678", 20000).empty()) << "no result: " << terminal.command("screen");
  }
  // The picture of the whole window as the X server shows it.
  bool shoot(const std::string& path, Picture* picture) {
    return x("import", {"-window", windowId_, path}).status == 0 && readPicture(path, picture);
  }

  std::map<std::string, Place> places_;

 private:
  std::map<std::string, std::string> tools_;
  std::unique_ptr<VirtualDisplay> display_;
  std::string displayBefore_;
  std::string windowId_;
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
  clickKeys("E");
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
    const std::string screen = terminal.command("snapshot " + drawnPath);
    if (!shoot(shotPath, &shot) || !readPicture(drawnPath, &drawn)) continue;
    why = compare(shot, places_["screen"], drawn, places_["roll"], ticket);
  }
  EXPECT_EQ(why, "");
  EXPECT_TRUE(contains(terminal.command("screen"), "50,000")) << "the result is no longer on the screen";
  if (const char* keep = std::getenv("PAYTERM_WINDOW_SHOT")) fs::copy_file(shotPath, keep, fs::copy_options::overwrite_existing);
}

}  // namespace
