// The probes that once broke the running programs, run again on the real binaries: command lines
// a new user types, a second terminal on the same root, modes under umask 000, stop signals, a
// halt while clients wait, and paytool ctl against a running terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "headless/control.h"
#include "terminal_process.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

unsigned modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct Ran {
  bool ended = false;   // false: it was still running at the limit and was killed
  int status = -1;
  std::string out, err;
};

// Runs a program to its end (or kills it at limitMs) with HOME set to home, capturing both streams.
Ran run(std::vector<std::string> args, const std::string& home, int limitMs = 20000) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    setenv("HOME", home.c_str(), 1);
    unsetenv("DISPLAY");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  Ran r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char chunk[4096];
      ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        into[i]->append(chunk, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &r.status, WNOHANG) == pid) {
      r.ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!r.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  return r;
}

int exitCode(const Ran& r) { return r.ended && WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1; }

size_t lineCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}



// The terminal's process id, from its root's lock file.
pid_t terminalPid(paytest::TerminalProcess& terminal) {
  return static_cast<pid_t>(std::atol(terminal.readFile("terminal.lock").c_str()));
}

// Probe: "payterm --help" started a terminal on ~/.payterm and blocked; unknown options were
// ignored. Every program and paytool command answers --help (exit 0) and refuses an unknown option
// with one line (exit 2), without touching a terminal root.
TEST(CommandLines, HelpAndUnknownOptions) {
  paytest::TempDir homeDir("payterm-probe");
  const std::string home = homeDir.path();
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* says;   // in stdout for exit 0, in the single stderr line otherwise
  } cases[] = {
      {{PAYTERM_BINARY, "--help"}, 0, "usage: payterm [OPTIONS]"},
      {{PAYTERM_BINARY, "-h"}, 0, "--time-scale N"},
      {{PAYTERM_211_BINARY, "--help"}, 0, "usage: payterm-2.1.1 [OPTIONS]"},
      {{PAYTERM_BINARY, "--bogus"}, 2, "unknown option '--bogus'"},
      {{PAYTERM_211_BINARY, "--roots", "x"}, 2, "unknown option '--roots'"},
      {{PAYTERM_BINARY, "stray"}, 2, "unexpected argument 'stray'"},
      {{PAYTERM_BINARY, "--time-scale", "inf"}, 2, "--time-scale takes"},
      {{PAYTERM_BINARY, "--time-scale", "1e300"}, 2, "--time-scale takes"},
      {{PAYTERM_BINARY, "--root"}, 2, "--root needs DIR"},
      {{PAYTOOL_BINARY, "--help"}, 0, "usage: paytool COMMAND"},
      {{PAYTOOL_BINARY, "--bogus"}, 2, "unknown option '--bogus'"},
      {{PAYTOOL_BINARY, "nosuch"}, 2, "unknown command 'nosuch'"},
      {{PAYTOOL_BINARY, "ctl", "--bogus", "screen"}, 2, "paytool ctl: unknown option '--bogus'"},
      {{PAYTOOL_BINARY, "ctl", "--timeout", "forever", "screen"}, 2, "--timeout takes"},
      {{PAYTOOL_BINARY, "date", "to-shamsi", "--bogus"}, 2, "paytool date: unknown option"},
      {{PAYTOOL_BINARY, "db", "dump", "--bogus"}, 2, "paytool db: unknown option"},
      {{PAYTOOL_BINARY, "iso", "decode", "--bogus", "00"}, 2, "paytool iso: unknown option"},
      {{PAYTOOL_BINARY, "kcv", "--bogus", "00"}, 2, "paytool kcv: unknown option"},
      {{PAYTOOL_BINARY, "keys", "--serail", "X"}, 2, "paytool keys: unknown option"},
      {{PAYTOOL_BINARY, "mac", "--key", "0123456789ABCDEF", "--dat", "00"}, 2, "paytool mac: unknown option"},
      {{PAYTOOL_BINARY, "pinblock", "--pan", "6037991234567893", "--pinn", "1234"}, 2, "paytool pinblock: unknown"},
      {{PAYTOOL_BINARY, "messages", "check", "--bogus", "x"}, 2, "paytool messages: unknown option"},
      {{PAYTOOL_BINARY, "tms", "fetch", "--servr", "x:1", "--out", "f"}, 2, "paytool tms fetch: unknown option"},
      {{PAYTOOL_BINARY, "tms", "decode", "--bogus"}, 2, "paytool tms decode: unknown option"},
  };
  for (const Case& c : cases) {
    Ran r = run(c.args, home);
    std::string shown = c.args[0].substr(c.args[0].rfind('/') + 1) + " " + c.args[1];
    ASSERT_TRUE(r.ended) << shown << " did not end";
    EXPECT_EQ(exitCode(r), c.exit) << shown << "\n" << r.err;
    if (c.exit == 0) {
      EXPECT_TRUE(contains(r.out, c.says)) << shown << "\n" << r.out;
    } else {
      EXPECT_TRUE(contains(r.err, c.says)) << shown << "\n" << r.err;
      EXPECT_EQ(lineCount(r.err), 1u) << shown << "\n" << r.err;
    }
  }
  // Every paytool command explains itself.
  for (const char* command : {"ctl", "date", "db", "iso", "kcv", "keys", "mac", "messages", "pinblock", "tms"}) {
    Ran r = run({PAYTOOL_BINARY, command, "--help"}, home);
    EXPECT_EQ(exitCode(r), 0) << command;
    EXPECT_TRUE(contains(r.out, std::string("usage: paytool ") + command)) << command << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "\n\n")) << command << " has a help text\n" << r.out;
  }
  EXPECT_FALSE(exists(home + "/.payterm")) << "no terminal root was made";
}

// Probe: a second terminal on the same root silently took over the control socket and shared the
// database.
TEST(TerminalRoot, ASecondTerminalOnTheSameRootIsRefused) {
  paytest::TerminalProcess first(PAYTERM_BINARY);
  first.start(20);
  ASSERT_TRUE(contains(first.command("wait G3QMR 20000"), "\"ok\":true"));
  Ran second = run({PAYTERM_BINARY, "--root", first.root(), "--headless"}, first.root());
  ASSERT_TRUE(second.ended) << "the second terminal must not start";
  EXPECT_EQ(exitCode(second), 1);
  EXPECT_TRUE(contains(second.err, "another terminal (process " + std::to_string(terminalPid(first)) + ")"))
      << second.err;
  EXPECT_EQ(lineCount(second.err), 1u) << second.err;
  EXPECT_TRUE(contains(first.command("screen", 500), "\"ok\":true")) << "the first keeps its socket";
}

// Probe: every start, headless too, loaded SDL2 and the fifty-odd libraries behind it, a good part
// of the start-up's CPU; the window's module is for a terminal that asks for the window.
TEST(TerminalRoot, AHeadlessTerminalLoadsNoWindowLibraries) {
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  terminal.start(20);
  ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
  std::ifstream maps("/proc/" + std::to_string(terminalPid(terminal)) + "/maps");
  std::stringstream mapped;
  mapped << maps.rdbuf();
  ASSERT_TRUE(contains(mapped.str(), "libtermsdk.so")) << "the maps of the terminal were read";
  EXPECT_FALSE(contains(mapped.str(), "libSDL2"));
  EXPECT_FALSE(contains(mapped.str(), "libtermsdk-window"));
}

// Probe: the root, the control socket, the trace, the database and every other file followed the
// umask: under umask 000 anyone could drive the terminal and read its trace and card numbers.
TEST(TerminalRoot, PrivateModesWhateverTheUmask) {
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  ASSERT_EQ(chmod(terminal.root().c_str(), 0777), 0);   // as made under umask 000
  std::filesystem::create_directories(terminal.root() + "/mtd0/res");
  ASSERT_EQ(chmod((terminal.root() + "/mtd0").c_str(), 0777), 0);
  terminal.writeFile("mtd0/res/ibans.ini", "[IBAN]\n");
  ASSERT_EQ(chmod((terminal.root() + "/mtd0/res/ibans.ini").c_str(), 0666), 0);
  mode_t old = umask(0);
  terminal.start(20);
  umask(old);
  ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
  EXPECT_EQ(modeOf(terminal.root()), 0700u);
  EXPECT_EQ(modeOf(terminal.root() + "/control.sock"), 0600u);
  EXPECT_EQ(modeOf(terminal.root() + "/trace.log"), 0600u);
  EXPECT_EQ(modeOf(terminal.root() + "/terminal.lock"), 0600u);
  // Every file and folder of the root, the running database's -wal and -shm and a file an older
  // build left wide open among them.
  ASSERT_TRUE(std::filesystem::exists(terminal.root() + "/mtd0/app/DataBase.db-wal"));
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(terminal.root())) {
    const std::string path = entry.path().string();
    if (entry.is_directory()) {
      EXPECT_EQ(modeOf(path), 0700u) << path;
    } else if (entry.is_regular_file()) {
      EXPECT_EQ(modeOf(path), 0600u) << path;
    }
    ++seen;
  }
  EXPECT_GT(seen, 10);
  EXPECT_EQ(modeOf(terminal.root() + "/mtd0/res/ibans.ini"), 0600u);
}

// SIGTERM and SIGINT switch the terminal off cleanly: exit 0, the control socket removed, the
// database closed (its write-ahead log checkpointed and deleted, which a killed process leaves).
TEST(StopSignals, SwitchTheTerminalOffCleanly) {
  for (int signalNumber : {SIGTERM, SIGINT}) {
    paytest::TerminalProcess terminal(PAYTERM_BINARY);
    terminal.start(20);
    ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
    ASSERT_TRUE(exists(terminal.root() + "/mtd0/app/DataBase.db-wal")) << "the database is open";
    pid_t pid = terminalPid(terminal);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signalNumber), 0);
    int status = -1;
    ASSERT_TRUE(terminal.exited(&status, 20000)) << "signal " << signalNumber;
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << signalNumber;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << signalNumber;
    EXPECT_FALSE(exists(terminal.root() + "/control.sock")) << "signal " << signalNumber;
    EXPECT_FALSE(exists(terminal.root() + "/mtd0/app/DataBase.db-wal")) << "signal " << signalNumber;
    EXPECT_TRUE(contains(terminal.readFile("trace.log"), "front-ends stopped, database closed"));
  }
}

// Probe: a control client that sent "tickets" again and again without reading filled its socket,
// the answer's write blocked for good and SIGTERM waited for that thread (still running after 60 s).
// The terminal is switched off within a second whatever its clients do; the bound here is loose so
// that a loaded machine does not fail it.
TEST(StopSignals, ClientThatDoesNotReadDoesNotHoldTheStop) {
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  terminal.start(20);
  ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
  const std::string sock = terminal.root() + "/control.sock";
  int deaf = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(connect(deaf, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string burst;
  for (int i = 0; i < 500; ++i) burst += "tickets\n";
  // Until the socket takes no more: the terminal's answers lie unread in it.
  while (send(deaf, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
  }
  // More clients than the terminal keeps, all silent.
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(socket(AF_UNIX, SOCK_STREAM, 0));
    connect(idle.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  // A new client is still answered.
  std::string answer, error;
  EXPECT_TRUE(termsdk::control::sendCommand(sock, "screen", &answer, &error, 10000)) << error;
  EXPECT_TRUE(contains(answer, "\"ok\":true")) << answer;
  pid_t pid = terminalPid(terminal);
  ASSERT_GT(pid, 0);
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = -1;
  ASSERT_TRUE(terminal.exited(&status, 5000)) << "still running 5 s after SIGTERM";
  const auto stopMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled).count();
  RecordProperty("stop_ms", static_cast<int>(stopMs));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(exists(sock));
  close(deaf);
  for (int fd : idle) close(fd);
}

// Probe: a halt while clients waited in "wait" freed the screen under their threads
// (AddressSanitizer, 2 runs of 3). Run in a sanitizer build to see it; every build checks that
// each waiting client gets its answer and the terminal ends with 0.
TEST(Halt, WhileClientsWaitIsClean) {
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  terminal.writeFile("mtd0/res/setting.ini", "[MISC]\nLanguage=1\n");
  terminal.start(20);
  ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
  // The main menu (F1, pressed again when the idle screen flushed it), then turn-off (5).
  std::string menu;
  for (int i = 0; i < 5 && !contains(menu, "\"ok\":true"); ++i) {
    terminal.command("key F1");
    menu = terminal.command("wait Main.menu 3000");
  }
  ASSERT_TRUE(contains(menu, "\"ok\":true")) << menu;
  std::string turnOff = terminal.command("key 5");
  if (contains(turnOff, "\"settled\":\"dropped\"")) turnOff = terminal.command("key 5");
  ASSERT_TRUE(contains(turnOff, "\"settled\":\"taken\"")) << turnOff;

  const std::string sock = terminal.root() + "/control.sock";
  std::vector<std::string> answers(6);
  std::vector<std::thread> clients;
  for (auto& answer : answers) {
    clients.emplace_back([&sock, &answer] {
      std::string error;
      if (!termsdk::control::sendCommand(sock, "wait NeverOnThisScreen 120000", &answer, &error)) answer = error;
    });
  }
  terminal.command("key ENTER");   // the halt keeps the front-end two seconds before it stops it
  for (auto& c : clients) c.join();
  int status = -1;
  ASSERT_TRUE(terminal.exited(&status, 20000));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a sanitizer report ends the process with another status";
  for (const auto& a : answers) EXPECT_TRUE(contains(a, "switching off")) << a;
  EXPECT_FALSE(exists(sock));
}

// The first probes, as a user typed them with paytool ctl on a running terminal.
TEST(ControlProbes, PaytoolCtlOnARunningTerminal) {
  paytest::TempDir shotsDir("payterm-probe");
  const std::string shots = shotsDir.path();
  paytest::TerminalProcess terminal(PAYTERM_BINARY);
  terminal.start(20, {"--snapshots", shots});
  ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true"));
  const std::string home = terminal.root();
  auto ctl = [&](std::vector<std::string> words) {
    std::vector<std::string> args = {PAYTOOL_BINARY, "ctl", "--root", terminal.root()};
    args.insert(args.end(), words.begin(), words.end());
    return run(args, home, 60000);
  };
  const std::string db = terminal.readFile("mtd0/app/DataBase.db");
  ASSERT_EQ(db.compare(0, 15, "SQLite format 3"), 0);

  Ran overDb = ctl({"snapshot", "mtd0/app/DataBase.db"});
  EXPECT_EQ(exitCode(overDb), 1) << overDb.out;
  EXPECT_TRUE(contains(overDb.out, "a snapshot is a new .png file")) << overDb.out;
  EXPECT_EQ(terminal.readFile("mtd0/app/DataBase.db").compare(0, 15, "SQLite format 3"), 0);

  Ran outside = ctl({"snapshot", "/tmp/payterm-probe-outside.png"});
  EXPECT_EQ(exitCode(outside), 1);
  EXPECT_FALSE(exists("/tmp/payterm-probe-outside.png"));

  Ran intoShots = ctl({"snapshot", shots + "/idle.png"});
  EXPECT_EQ(exitCode(intoShots), 0) << intoShots.out << intoShots.err;
  EXPECT_TRUE(exists(shots + "/idle.png"));
  Ran again = ctl({"snapshot", shots + "/idle.png"});
  EXPECT_TRUE(contains(again.out, "exists")) << again.out;

  // A backtracking pattern answers by its deadline; the terminal serves others meanwhile.
  Ran spin = ctl({"wait", "(.*)*X", "10"});
  ASSERT_TRUE(spin.ended);
  EXPECT_EQ(exitCode(spin), 1);
  EXPECT_TRUE(contains(spin.out, "no match")) << spin.out;
  EXPECT_TRUE(contains(terminal.command("screen", 500), "\"ok\":true"));

  unlink((shots + "/idle.png").c_str());
  rmdir(shots.c_str());
}

}  // namespace
