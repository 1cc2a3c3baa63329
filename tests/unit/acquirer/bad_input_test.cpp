// Bad input on the host port: each case gets a clear log line and a closed connection, nothing is
// held, and the host goes on serving everyone else, 200 terminals at once included.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sim_harness.h"

using namespace acqtest;

namespace {

// Sends raw bytes on a fresh connection, half-closes it and reports whether the host closed the
// connection without answering.
bool closedWithoutAnswer(const acquirer::Endpoint& at, const std::string& bytes) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(at.port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  acquirer::sendAll(fd, bytes.data(), bytes.size());
  shutdown(fd, SHUT_WR);
  pollfd p{fd, POLLIN, 0};
  char buf[64];
  // A close with unread input arrives as a reset rather than an end of stream; both are a close.
  bool closed = poll(&p, 1, 15000) > 0 && recv(fd, buf, sizeof buf, 0) <= 0;
  close(fd);
  return closed;
}

// A message that unpacks but whose MTI is not a request of this host.
std::string frameWithMti(const char* mti) {
  Fields f;
  f.values = {{0, mti}, {3, "000000"}, {11, "000001"}, {41, kTerminal}, {42, kMerchant}};
  return terminalFrame(f);
}

}  // namespace

TEST(AcquirerBadInput, EachIsLoggedAndClosedAndTheHostServesOn) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.log();
  terminalReady();
  struct Case {
    const char* name;
    std::string bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"garbage", "HELLO WORLD\r\n", "length header 'HELL' is not four digits"},
      {"header cut short", "01", "ended inside a length header ('01')"},
      {"header that lies", "0100" + std::string(20, 'x'), "truncated frame, the header says 100 bytes and 20 came"},
      {"over-long frame", "9999" + std::string(50, '0'), "length header says 9999"},
      {"zero length", "0000", "length header says 0"},
      {"message that does not unpack", "0012" "0200ABCDEFGH", "does not unpack"},
      {"not a request", frameWithMti("0100"), "MTI '0100' is not a request of this host"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(closedWithoutAnswer(sim.host, c.bytes)) << c.name;
    EXPECT_NE(sim.log().find(c.logged), std::string::npos) << c.name << "\n" << sim.log();
  }
  // Text from a request cannot forge a log line of its own.
  Fields forged;
  forged.values = {{0, "0200"}, {3, "000000"}, {11, "000001"}, {34, "G3D\n2026-01-01 FORGED"},
                   {41, kTerminal}, {42, kMerchant}};
  Term raw(sim);
  Fields answer;
  ASSERT_TRUE(raw.exchangeFrame(terminalFrame(forged), answer));
  EXPECT_EQ(answer.get(39), "03");
  EXPECT_EQ(sim.log().find("\n2026-01-01 FORGED"), std::string::npos);
  EXPECT_NE(sim.log().find(R"(serial number 'G3D\x0A2026-01-01 FORGED' is not the terminal's)"), std::string::npos);

  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=0 reversed=0");
  Term term(sim);
  EXPECT_EQ(term.code(term.financial("1000")), "00");
}

TEST(AcquirerBadInput, TwoHundredTerminalsAtOnce) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.log();
  terminalReady();
  constexpr int kTerminals = 200;
  // Every connection is open before any request goes, so the host holds all 200 at once.
  std::vector<std::unique_ptr<Term>> terms;
  for (int i = 0; i < kTerminals; ++i) {
    terms.push_back(std::make_unique<Term>(sim));
    ASSERT_TRUE(terms.back()->connection().open(sim.host, 2000)) << i;
  }
  std::vector<Request> requests;
  for (auto& t : terms) requests.push_back(t->financial("1000"));
  std::atomic<int> approved{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kTerminals; ++i)
    threads.emplace_back([&, i] {
      if (terms[i]->rawCode(requests[i]) == "00") ++approved;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(approved.load(), kTerminals);
  EXPECT_EQ(sim.ledgerLine(), "consistent open=200 confirmed=0 reversed=0");
}

// With --verbose every request is written field by field before its MAC is checked: whatever a
// stranger puts in a field must reach the log escaped, and card data and secrets must not reach
// it at all.
TEST(AcquirerBadInput, VerboseDumpEscapesAndMasksRequestFields) {
  SimProcess sim(SimOptions{"", {"--verbose"}, 0, -1});
  ASSERT_TRUE(sim.ready()) << sim.log();
  terminalReady();
  Fields hostile;
  hostile.values = {{0, "0200"}, {3, "000000"}, {11, "000001"}, {41, kTerminal}, {42, kMerchant},
                    {48, "\x1b]0;owned\x07\nFORGED LINE\x9b" "2J \\x41"}};
  Term stranger(sim);
  Fields answer;
  ASSERT_TRUE(stranger.exchangeFrame(terminalFrame(hostile), answer));
  Term term(sim);
  ASSERT_EQ(term.code(term.financial("1000")), "00");

  std::string log = sim.log();
  EXPECT_NE(log.find(R"(\x1B]0;owned\x07\x0AFORGED LINE\x9B2J \\x41)"), std::string::npos) << log;
  for (char raw : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(log.find(raw), std::string::npos) << int(raw);
  EXPECT_EQ(log.find("\nFORGED"), std::string::npos);
  EXPECT_EQ(log.find(kCard), std::string::npos);  // neither field 2 nor track 2 in clear
  EXPECT_NE(log.find("[002] [16] 603799***7893"), std::string::npos) << log;
  EXPECT_NE(log.find("[052] [08] ****"), std::string::npos) << log;
}
