// Connections that only take room: a flood of idle connections, a process at its open-file limit and
// senders that trickle a byte at a time must not lock real terminals out of the host.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "sim_harness.h"

using namespace acqtest;

namespace {

// Raw loopback connections that send nothing, closed when the holder goes.
class IdleConnections {
 public:
  IdleConnections(const acquirer::Endpoint& at, int count) {
    for (int i = 0; i < count; ++i) {
      acquirer::Connection c;
      if (!c.open(at, 2000)) break;
      fds_.push_back(c.release());
    }
  }
  ~IdleConnections() {
    for (int fd : fds_) close(fd);
  }
  size_t opened() const { return fds_.size(); }
  // How many of them the host has closed by now.
  size_t closedByHost() const {
    size_t closed = 0;
    for (int fd : fds_) {
      pollfd p{fd, POLLIN, 0};
      char c;
      if (poll(&p, 1, 0) > 0 && recv(fd, &c, 1, MSG_DONTWAIT) <= 0) ++closed;
    }
    return closed;
  }

 private:
  std::vector<int> fds_;
};

// The test program's own descriptors must hold the flood.
void raiseOpenFileLimit(rlim_t wanted) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur >= wanted) return;
  ASSERT_GE(limit.rlim_max, wanted) << "the hard open-file limit is below what the test needs";
  limit.rlim_cur = wanted;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
}

// Clients that pour one request after another into the host and never read an answer; each one the
// host drops comes back at once.
class DeafPipeliners {
 public:
  DeafPipeliners(const acquirer::Endpoint& at, const std::string& frame, int count) {
    std::string stream;
    for (int i = 0; i < 64; ++i) stream += frame;
    for (int i = 0; i < count; ++i) threads_.emplace_back([this, at, stream] { pour(at, stream); });
  }
  ~DeafPipeliners() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  int connections() const { return connections_; }

 private:
  void pour(const acquirer::Endpoint& at, const std::string& stream) {
    while (!stop_) {
      acquirer::Connection c;
      if (!c.open(at, 2000)) continue;
      int fd = c.release();
      ++connections_;
      size_t at_ = 0;
      while (!stop_) {
        ssize_t n = send(fd, stream.data() + at_, stream.size() - at_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        if (n <= 0) break;
        at_ = (at_ + static_cast<size_t>(n)) % stream.size();
      }
      close(fd);
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::vector<std::thread> threads_;
};

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// A thousand idle connections used to take every one of the host's places for five minutes, and
// at the open-file limit new terminals hung in the backlog while the log filled with one line per
// 100 ms.
TEST(AcquirerConnections, IdleFloodDoesNotLockOutALogon) {
  raiseOpenFileLimit(4096);
  terminalReady();
  struct Case {
    const char* name;
    SimOptions options;
    int idle;
    const char* logged;  // once, however many connections it concerned
  };
  // Under AddressSanitizer a thread costs so much address space that a thousand of them cannot be
  // made; there the first case floods a lower cap instead, which shows the same reclaiming.
#if defined(__SANITIZE_ADDRESS__)
  const Case flood = {"600 idle connections against a cap of 256", {"", {"--max-connections", "256"}, 0, -1}, 600,
                      "connections open, the most allowed"};
#else
  const Case flood = {"2000 idle connections against the default cap", {}, 2000, "connections open, the most allowed"};
#endif
  const Case cases[] = {
      flood,
      {"a low open-file limit lowers the cap", {"", {}, 200, -1}, 400, "connections open, the most allowed"},
  // At the open-file limit the sanitizer runtime has no descriptor left for the pipe through
  // which its vptr check reads a vtable, and it reports the thread it could not read as an object
  // of the wrong type. So the case that runs the host out of descriptors is left to the plain
  // build, whose run of this test comes first in CI.
#if !defined(__SANITIZE_ADDRESS__)
      {"a cap above the open-file limit", {"", {"--max-connections", "1000"}, 200, -1}, 400,
       // The host port's own line: a stray connection to the management or admin port (a test
       // beside this one probing for a free port) makes those log theirs.
       "host port: accept: Too many open files"},
#endif
  };
  for (const auto& c : cases) {
    SimProcess sim(c.options);
    ASSERT_TRUE(sim.ready()) << c.name << "\n" << sim.log();
    IdleConnections flood(sim.host, c.idle);
    EXPECT_EQ(flood.opened(), static_cast<size_t>(c.idle)) << c.name;
    Term term(sim);
    EXPECT_EQ(term.code(term.logon()), "00") << c.name << "\n" << sim.log().substr(0, 4000);
    EXPECT_EQ(term.code(term.financial("1000")), "00") << c.name;
    EXPECT_GT(flood.closedByHost(), 0u) << c.name;
    EXPECT_EQ(occurrences(sim.log(), c.logged), 1u) << c.name << "\n" << sim.log().substr(0, 4000);
    // The terminal's keys are the ones it just took: put them back for the next case.
    ASSERT_EQ(injectMasterKeyFormulla(), SDK_OK);
  }
}

// A sender that trickles its frame used to keep its connection for ever: the wait restarted at
// every byte. Now the whole frame (or admin line) has one deadline from its first byte.
TEST(AcquirerConnections, SlowDripIsDroppedAtItsFrameDeadline) {
  SimProcess sim(SimOptions{"", {"--frame-timeout-ms", "1000"}, 0, -1});
  ASSERT_TRUE(sim.ready()) << sim.log();
  struct Case {
    const char* name;
    acquirer::Endpoint at;
    std::string bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"host frame", sim.host, "0100" + std::string(100, 'x'), "within 1000 ms"},
      {"admin line", sim.admin, std::string(60, 'f') + "\n", "a line not whole within 1000 ms"},
  };
  for (const auto& c : cases) {
    acquirer::Connection conn;
    ASSERT_TRUE(conn.open(c.at, 2000)) << c.name;
    int fd = conn.release();
    // One byte about every 300 ms: each gap is well inside the deadline, the frame as a whole is not.
    bool dropped = false;
    for (char byte : c.bytes) {
      if (!acquirer::sendAll(fd, &byte, 1)) {
        dropped = true;
        break;
      }
      pollfd p{fd, POLLIN, 0};
      char answer;
      if (poll(&p, 1, 300) > 0 && recv(fd, &answer, 1, 0) <= 0) {
        dropped = true;
        break;
      }
    }
    close(fd);
    EXPECT_TRUE(dropped) << c.name;
    EXPECT_NE(sim.log().find(c.logged), std::string::npos) << c.name << "\n" << sim.log();
  }
  // A terminal that sends its frame at once is served as before.
  terminalReady();
  Term term(sim);
  EXPECT_EQ(term.code(term.financial("1000")), "00");
}

// Probe: 20 clients that pipelined requests without reading, at --max-connections 20, took every
// place: each sat in a write without a deadline while "being answered", and every new client, real
// terminals included, was closed at once. Now a client that sends ahead is the first to make room,
// an answer not taken in time closes its connection, and a terminal's purchase goes through.
TEST(AcquirerConnections, PipeliningClientsThatDoNotReadDoNotLockOutATerminal) {
  terminalReady();
  SimProcess sim(SimOptions{"", {"--max-connections", "20", "--write-timeout-ms", "1000"}, 0, -1});
  ASSERT_TRUE(sim.ready()) << sim.log();
  Term term(sim);
  ASSERT_EQ(term.code(term.logon()), "00");
  {
    DeafPipeliners deaf(sim.host, term.balance().frame, 20);
    // They take every place at once; their answers back up while the terminals come.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int purchase = 0; purchase < 3; ++purchase) {
      Term terminal(sim);
      EXPECT_EQ(terminal.code(terminal.financial("1000")), "00") << "purchase " << purchase << "\n"
                                                                 << sim.log().substr(0, 3000);
    }
    // The host drops them for the answers they leave untaken (at their write deadline, or first
    // when a place is needed), and they come back.
    bool dropped = false;
    for (int i = 0; i < 60 && !dropped; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      std::string log = sim.log();
      dropped = log.find("did not take it within 1000 ms") != std::string::npos ||
                log.find("without taking its answers") != std::string::npos;
    }
    EXPECT_TRUE(dropped);
    EXPECT_GT(deaf.connections(), 20);
  }
  std::string ledger;
  EXPECT_EQ(sim.ledgerReport(ledger), 0) << ledger;
  ASSERT_EQ(injectMasterKeyFormulla(), SDK_OK);
}
