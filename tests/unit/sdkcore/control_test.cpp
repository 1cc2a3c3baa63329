// The control socket's commands against what a careless or hostile client sends: snapshots that
// would overwrite the terminal's files or leave the root, wait patterns that make a backtracking
// matcher spin for ever, device keys and clock values the terminal does not have; and the
// command line's time scale.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <sdk.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/command_line.h"
#include "core/terminal.h"
#include "display/png.h"
#include "display/screen.h"
#include "headless/control.h"
#include "input/events.h"
#include "terminal_root.h"

namespace {

namespace control = termsdk::control;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool refused(const std::string& answer) { return answer.rfind("{\"ok\":false,\"error\":", 0) == 0; }

std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Probe: "snapshot mtd0/app/DataBase.db" replaced the database with a PNG (every row lost), and
// absolute paths or ".." wrote anywhere on the host.
TEST(ControlSnapshot, OnlyANewPngInsideTheRoot) {
  const std::string root = paytest::terminalRoot();
  ASSERT_EQ(mkdir(paytest::rootPath("shots").c_str(), 0700), 0);
  std::ofstream(paytest::rootPath("mtd0/app/DataBase.db")) << "SQLite format 3 rows that must stay";
  std::ofstream(paytest::rootPath("shots/taken.png")) << "an earlier picture";
  paytest::TempDir outsideDir("payterm-outside");
  const std::string outside = outsideDir.path();
  ASSERT_EQ(symlink(outside.c_str(), paytest::rootPath("shots/out").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/planted.png").c_str(), paytest::rootPath("shots/planted.png").c_str()), 0);

  struct Case {
    std::string file;
    const char* why;   // nullptr: accepted
  } cases[] = {
      {"mtd0/app/DataBase.db", "a snapshot is a new .png file"},
      {"mtd0/app/", "a snapshot is a new .png file"},
      {"shots/.png", "a snapshot is a new .png file"},
      {"shots/taken.png", "exists"},
      {"shots/planted.png", "exists"},   // a link planted under the name is not followed
      {outside + "/abs.png", "inside the terminal root"},
      {"../escape.png", "inside the terminal root"},
      {"shots/../../escape.png", "inside the terminal root"},
      {"shots/out/through-link.png", "inside the terminal root"},
      {"no-such-folder/x.png", "no folder"},
      {"shots/new.png", nullptr},
      {root + "/shots/absolute.png", nullptr},
      {"shots/../top.png", nullptr},
  };
  for (const Case& c : cases) {
    std::string answer = control::execute("snapshot " + c.file);
    if (c.why) {
      EXPECT_TRUE(refused(answer) && contains(answer, c.why)) << c.file << " -> " << answer;
    } else {
      EXPECT_TRUE(contains(answer, "\"ok\":true")) << c.file << " -> " << answer;
    }
  }
  EXPECT_EQ(readHostFile(paytest::rootPath("mtd0/app/DataBase.db")), "SQLite format 3 rows that must stay");
  EXPECT_EQ(readHostFile(paytest::rootPath("shots/taken.png")), "an earlier picture");
  for (const char* name : {"/abs.png", "/planted.png", "/through-link.png"})
    EXPECT_FALSE(exists(outside + name)) << name;
  EXPECT_FALSE(exists(root + "/../escape.png"));
  for (const char* made : {"shots/new.png", "shots/absolute.png", "top.png"}) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    EXPECT_TRUE(termsdk::readRgbPng(paytest::rootPath(made), &width, &height, &rgb)) << made;
    EXPECT_EQ(width * 1000 + height, 320240) << made;
  }
  unlink(paytest::rootPath("shots/out").c_str());
}

// Probe: "wait (.*)*X 10" never answered and kept a core busy. Each of these patterns makes a
// backtracking matcher run for ages on a row of forty letters; each must answer by its deadline.
TEST(ControlWait, AnswersByTheDeadlineWhateverThePattern) {
  paytest::terminalRoot();
  termsdk::display::reset();
  const std::string letters(40, 'a');
  sdkDispFillRowRam(0, "Amount", SDK_DISP_CENTER);
  sdkDispFillRowRam(2, letters.c_str(), SDK_DISP_LABEL);
  sdkDispFillRowRam(3, "Serial 123456", SDK_DISP_LABEL);

  struct Case {
    const char* pattern;
    const char* answer;   // a part of the answer
  } cases[] = {
      {"(.*)*X", "no match"},
      {"(a*)*b", "no match"},
      {"(a|aa)*c", "no match"},
      {"(a|a?)+$b", "no match"},
      {"((a+)+)+X", "no match"},
      {"(.*){10}(.*){10}X", "no match"},
      {"(a)\\1", "back-references"},
      {"((a{10}){10}){10}", "repeat counts multiply"},
      {"a++++++++++++++++++++", "stacked repeat operators"},
      {"((((((((a+)+)+)+)+)+)+)+)+", "repeat counts multiply"},
      // Found by fuzzing: it took the compiler more than ten seconds.
      {"#??????????????????????????????????????????????????????????????????????????+++", "stacked repeat operators"},
      // A ? on a group counts as a copy; on a character it does not.
      {"((((((((((a)?)?)?)?)?)?)?)?)?b)+", "repeat counts multiply"},
      {"A?m?o?u?n?t?", "\"ok\":true"},
      {"(Am)?ount", "\"ok\":true"},
      {"Serial \\d+", "\"ok\":true"},
      {"a{1000000}", "bad pattern"},
      {"([", "bad pattern"},
      {"a\\", "backslash"},
      {"^a{40}$", "\"ok\":true"},
      {"Serial \\d{6}", "\"ok\":true"},
      {"[[:digit:]]{3}", "\"ok\":true"},
      {"Am(ou|xx)nt", "\"ok\":true"},
  };
  for (const Case& c : cases) {
    std::string answer = control::execute(std::string("wait ") + c.pattern + " 200");
    EXPECT_TRUE(contains(answer, c.answer)) << c.pattern << " -> " << answer;
  }
  // The fuzzer's finding through groups instead of a stack: 60 nested optional groups under three
  // + took the compiler 6 s.
  std::string nested = "(((" + std::string(60, '(') + "a";
  for (int i = 0; i < 60; ++i) nested += ")?";
  nested += ")+)+)+";
  EXPECT_TRUE(contains(control::execute("wait " + nested + " 200"), "repeat counts multiply"));
  std::string tooLong = "wait " + std::string(201, 'a') + " 10";
  EXPECT_TRUE(contains(control::execute(tooLong), "longer than 200")) << "an over-long pattern is refused";
}

// A menu is drawn title first, rows after: a wait that matched the title answered with a screen
// that had no rows yet (a scenario failed that way under load). The answer is the screen once it
// has settled: the application waits for a key, or nothing changed for a while; and when the
// screen moves on to one the pattern does not match, the last matching screen.
TEST(ControlWait, AnswersWithTheScreenDrawnWhole) {
  paytest::terminalRoot();
  struct Case {
    const char* why;
    bool waitsForKey;     // the application waits for a key once the screen is drawn
    bool movesOn;         // the screen is replaced by another that does not match
  } cases[] = {
      {"a menu that then waits for a key", true, false},
      {"a progress screen that waits for nothing", false, false},
      {"a screen replaced by another", false, true},
  };
  for (const Case& c : cases) {
    termsdk::display::reset();
    termsdk::input::clearAll();
    std::thread application([&] {
      sdkDispFillRowRam(0, "Choose a service", SDK_DISP_CENTER);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      sdkDispFillRowRam(1, " 1. Purchase", SDK_DISP_LABEL);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sdkDispFillRowRam(2, " 2. Balance", SDK_DISP_LABEL);
      if (c.movesOn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sdkDispClearScreen();
        sdkDispFillRowRam(0, "Connecting", SDK_DISP_CENTER);
      }
      if (c.waitsForKey) termsdk::input::waitKey(0xFFFFFFFFu, 500);
    });
    std::string answer = control::execute("wait Choose 5000");
    application.join();
    EXPECT_TRUE(contains(answer, "\"ok\":true")) << c.why << ": " << answer;
    EXPECT_TRUE(contains(answer, " 1. Purchase") && contains(answer, " 2. Balance")) << c.why << ": " << answer;
    EXPECT_FALSE(contains(answer, "Connecting")) << c.why << ": " << answer;
  }
}

// A Persian row holds its numbers reversed for the right-to-left layout; a script matches what a
// person reads, and the drawn order is there on asking.
TEST(ControlScreen, PersianRowsReadAsAPersonReadsThemAndAsDrawnOnAsking) {
  paytest::terminalRoot();
  termsdk::display::reset();
  const std::string drawnTerminal = "پایانه ۸۷۶۵۴۳۲۱", readTerminal = "پایانه ۱۲۳۴۵۶۷۸";
  const std::string drawnAmount = "۰۰۰,۰۲۱ ریال", readAmount = "۱۲۰,۰۰۰ ریال";
  ASSERT_EQ(sdkDispFillRowRam(0, drawnTerminal.c_str(), SDK_DISP_CENTER), SDK_OK);
  ASSERT_EQ(sdkDispFillRowRam(2, drawnAmount.c_str(), SDK_DISP_CENTER), SDK_OK);
  struct Case {
    std::string command;
    bool ok;
    std::string shows, hides;
  } cases[] = {
      {"screen", true, readTerminal, drawnTerminal},
      {"screen --drawn", true, drawnTerminal, readTerminal},
      {"wait ۱۲۰,۰۰۰ 0", true, readAmount, drawnAmount},
      {"wait --drawn ۰۰۰,۰۲۱ 0", true, drawnAmount, readAmount},
      {"wait ۰۰۰,۰۲۱ 0", false, readAmount, drawnAmount},
      {"screen sideways", false, "usage", readAmount},
  };
  for (const Case& c : cases) {
    const std::string answer = control::execute(c.command);
    EXPECT_EQ(contains(answer, "\"ok\":true"), c.ok) << c.command << ": " << answer;
    EXPECT_TRUE(contains(answer, c.shows)) << c.command << ": " << answer;
    EXPECT_FALSE(contains(answer, c.hides)) << c.command << ": " << answer;
  }
}

// Probe: "device" wrote any section and key ("Paper=0" overwrote Paper), any value.
TEST(ControlDevice, OnlyKnownKeysAndTheirValues) {
  paytest::terminalRoot();
  struct Case {
    const char* line;
    const char* section;   // nullptr: refused, device.ini unchanged
    const char* key;
    const char* why;
  } cases[] = {
      {"device paper 0", "PRINTER", "Paper", nullptr},
      {"device power 0", "POWER", "ExternalPower", nullptr},
      {"device battery -2", "POWER", "Battery", nullptr},
      {"device sim 1", "SIM", "Present", nullptr},
      {"device wifi 100", "WIFI", "Signal", nullptr},
      {"device signal 255", "GPRS", "Signal", nullptr},
      {"device Paper=0 1", nullptr, nullptr, "unknown device value"},
      // A known key may be named by its place in device.ini; an unknown place is refused.
      {"device PRINTER.Paper 1", "PRINTER", "Paper", nullptr},
      {"device LINK.SendFails 1", "LINK", "SendFails", nullptr},
      {"device answer-cut-after 40", "LINK", "AnswerCutAfter", nullptr},
      {"device PRINTER.Bogus 0", nullptr, nullptr, "unknown device value"},
      {"device LINK.SendFails 2", nullptr, nullptr, "takes 0 to 1"},
      {"device DEVICE.SerialNo X", nullptr, nullptr, "unknown device value"},
      {"device paper 2", nullptr, nullptr, "takes 0 to 1"},
      {"device paper 1=1", nullptr, nullptr, "takes 0 to 1"},
      {"device battery 5", nullptr, nullptr, "takes -2 to 4"},
      {"device wifi 101", nullptr, nullptr, "takes 0 to 100"},
      {"device signal strong", nullptr, nullptr, "takes 0 to 255"},
      {"device signal 99999999999", nullptr, nullptr, "takes 0 to 255"},
      {"device paper", nullptr, nullptr, "usage"},
      {"device paper 0 1", nullptr, nullptr, "usage"},
  };
  const std::string iniPath = paytest::rootPath("device.ini");
  for (const Case& c : cases) {
    std::string before = readHostFile(iniPath);
    std::string answer = control::execute(c.line);
    if (c.section) {
      EXPECT_TRUE(contains(answer, "\"ok\":true")) << c.line << " -> " << answer;
      std::string value = std::string(c.line).substr(std::string(c.line).rfind(' ') + 1);
      EXPECT_EQ(termsdk::deviceValue(c.section, c.key), value) << c.line;
    } else {
      EXPECT_TRUE(refused(answer) && contains(answer, c.why)) << c.line << " -> " << answer;
      EXPECT_EQ(readHostFile(iniPath), before) << c.line;
    }
  }
}

// Probe: "clock 19000101000000" answered ok and set the year 2000.
TEST(ControlClock, OnlyYearsTheClockHolds) {
  paytest::terminalRoot();
  ASSERT_EQ(control::execute("clock 20990102030405"), "{\"ok\":true}");
  unsigned char bcd[6];
  sdkGetRtc(bcd);
  ASSERT_EQ(bcd[0], 0x99);
  for (const char* line : {"clock 19000101000000", "clock 21000101000000", "clock 00000101000000"}) {
    std::string answer = control::execute(line);
    EXPECT_TRUE(refused(answer) && contains(answer, "2000 to 2099")) << line << " -> " << answer;
    sdkGetRtc(bcd);
    EXPECT_EQ(bcd[0], 0x99) << line << " left the clock alone";
  }
  EXPECT_EQ(control::execute("clock 20250102030405"), "{\"ok\":true}");
}

// Probe: "--time-scale inf" or "1e300" overflowed terminal time; a bad option was ignored.
TEST(CommandLine, RefusesBadOptionsAndValues) {
  struct Case {
    std::vector<std::string> args;
    termsdk::CommandLine result;
    const char* why;
  } cases[] = {
      {{"--time-scale", "inf"}, termsdk::CommandLine::Refused, "--time-scale takes"},
      {{"--time-scale", "1e300"}, termsdk::CommandLine::Refused, "--time-scale takes"},
      {{"--time-scale", "nan"}, termsdk::CommandLine::Refused, "--time-scale takes"},
      {{"--time-scale", "0"}, termsdk::CommandLine::Refused, "--time-scale takes"},
      {{"--time-scale", "-5"}, termsdk::CommandLine::Refused, "--time-scale takes"},
      {{"--time-scale", "10x"}, termsdk::CommandLine::Refused, "--time-scale takes"},
      {{"--time-scale"}, termsdk::CommandLine::Refused, "--time-scale needs N"},
      {{"--root"}, termsdk::CommandLine::Refused, "--root needs DIR"},
      {{"--rot", "/tmp/x"}, termsdk::CommandLine::Refused, "unknown option '--rot'"},
      {{"stray"}, termsdk::CommandLine::Refused, "unexpected argument 'stray'"},
      {{"--root", "/tmp/x", "--help"}, termsdk::CommandLine::Help, ""},
      {{"-h"}, termsdk::CommandLine::Help, ""},
      {{"--root", "/tmp/x/", "--time-scale", "600", "--headless", "--snapshots", "/tmp/s"},
       termsdk::CommandLine::Run, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"payterm"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    termsdk::Options options;
    std::string error;
    std::string shown = words.size() > 1 ? words[1] : "";
    EXPECT_EQ(termsdk::parseCommandLine(static_cast<int>(words.size()), argv.data(), &options, &error), c.result)
        << shown << " " << error;
    EXPECT_TRUE(contains(error, c.why)) << shown << " -> " << error;
    if (c.result == termsdk::CommandLine::Run) {
      EXPECT_EQ(options.root, "/tmp/x");
      EXPECT_EQ(options.timeScale, 600);
      EXPECT_EQ(options.snapshotsDir, "/tmp/s");
    }
  }
}

// A client never waits for ever: a terminal that takes the command and never answers is given up
// after the time-out.
TEST(ControlClient, GivesUpOnATerminalThatNeverAnswers) {
  const std::string path = paytest::rootPath("silent.sock");
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  std::string answer, error;
  EXPECT_FALSE(control::sendCommand(path, "screen", &answer, &error, 300));
  EXPECT_TRUE(contains(error, "no answer within 300 ms")) << error;
  close(listener);
  unlink(path.c_str());
  // Without a time given, a wait is allowed its own time and a margin.
  EXPECT_GT(control::answerTimeoutMs("wait Approved 45000"), 45000);
  EXPECT_GT(control::answerTimeoutMs("wait (a b) c 45000"), 45000);
}

// One connection to a control socket, for a test that must know where the server has got to.
class RawClient {
 public:
  explicit RawClient(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { close(fd_); }
  bool connected() const { return connected_; }
  bool send(const std::string& text) { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
  // Sends what the socket takes now; false once it takes nothing more.
  bool sendNow(const std::string& text) { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0; }
  // One answer line; empty when the server closed first.
  std::string readLine() {
    for (;;) {
      size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      char chunk[4096];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return "";
      pending_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string pending_;
};

// Probe: a halt while a client waited freed the screen under the client's thread. Stopping the
// server answers every waiting client and joins its thread before it returns.
TEST(ControlServer, StopAnswersAndJoinsWaitingClients) {
  const std::string sock = paytest::rootPath("stop-test.sock");
  ASSERT_TRUE(control::startServer(sock));
  struct stat st;
  ASSERT_EQ(stat(sock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the owner may drive the terminal";
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<RawClient>(sock));
    ASSERT_TRUE(clients.back()->connected());
    // Both lines in one write: once the screen is answered, the client's thread is in the wait.
    ASSERT_TRUE(clients.back()->send("screen\nwait NeverOnThisScreen 600000\n"));
    ASSERT_TRUE(contains(clients.back()->readLine(), "\"ok\":true"));
  }
  control::stopServer();
  for (auto& c : clients) {
    std::string answer = c->readLine();
    EXPECT_TRUE(contains(answer, "switching off")) << answer;
  }
  EXPECT_FALSE(exists(sock));
}

// Probe: sixteen connections that sent nothing locked every other client out, and a client that
// sent commands without reading its answers blocked its thread in the write for good, so that a
// stop never returned. Now the longest-idle client makes room, an answer not taken in time closes
// its client, and several clients are served side by side meanwhile. Run under ThreadSanitizer too.
TEST(ControlServer, NoClientHoldsIt) {
  const std::string sock = paytest::rootPath("hold-test.sock");
  ASSERT_TRUE(control::startServer(sock));
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 16; ++i) {
    idle.push_back(std::make_unique<RawClient>(sock));
    ASSERT_TRUE(idle.back()->connected());
  }
  // Two clients pour commands in and never read: their answers fill the socket.
  std::vector<std::unique_ptr<RawClient>> deaf;
  for (int i = 0; i < 2; ++i) {
    deaf.push_back(std::make_unique<RawClient>(sock));
    ASSERT_TRUE(deaf.back()->connected());
    std::string burst;
    for (int line = 0; line < 200; ++line) burst += "screen\n";
    for (int round = 0; round < 200 && deaf.back()->sendNow(burst); ++round) {
    }
  }
  std::vector<std::string> answers(4);
  std::vector<std::thread> clients;
  for (size_t i = 0; i < answers.size(); ++i) {
    clients.emplace_back([&sock, &answers, i] {
      std::string error;
      for (const char* command : {"screen", "events", "key CANCEL", "screen"})
        if (!control::sendCommand(sock, command, &answers[i], &error, 20000)) answers[i] = error;
    });
  }
  for (auto& c : clients) c.join();
  for (const auto& a : answers) EXPECT_TRUE(contains(a, "\"ok\":true")) << a;
  // The stop returns with the deaf clients' answers still unread.
  control::stopServer();
  EXPECT_FALSE(exists(sock));
}

}  // namespace
