// One exchange over a real TCP connection: whole frames however the host writes them, and every
// kind of answer that is no answer ending in -2300 without harm.
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "link_fixture.h"
#include "record/transaction_record.h"
#include "storage/database.h"
#include "storage/status_store.h"

namespace linktest {
namespace {

// A frame is a four-digit body length followed by the body: "0010" then the ten bytes
// "REQUEST-01".
const std::string kRequest = "0010REQUEST-01";

// length starts at -1, so a trxAction that never writes it stays distinguishable from 0.
struct Exchange {
  int result = 0;
  int length = -1;
  std::string answer;
  bool guardIntact = true;
};

// trxAction with connect and disconnect, into a buffer of exactly 1024 bytes followed by a guard.
Exchange exchange(int connect = 1, int disconnect = 1) {
  unsigned char buffer[LINK_ANSWER_SIZE + 64];
  // All 64 bytes past LINK_ANSWER_SIZE start as 0xA5; any other value there afterwards means the
  // exchange wrote beyond the answer buffer.
  std::memset(buffer, 0xA5, sizeof buffer);
  Exchange e;
  e.result = trxAction(reinterpret_cast<const unsigned char*>(kRequest.data()), static_cast<int>(kRequest.size()),
                       buffer, &e.length, 1, 0, 3, connect, disconnect);
  if (e.length > 0) e.answer.assign(reinterpret_cast<char*>(buffer), static_cast<size_t>(e.length));
  for (size_t i = LINK_ANSWER_SIZE; i < sizeof buffer; ++i) e.guardIntact = e.guardIntact && buffer[i] == 0xA5;
  return e;
}

// The host writes in pieces with 15 ms gaps. trxAction reads the header "0012", then exactly
// twelve body bytes, and stops, leaving "0005ABC" and "DE" in the socket.
TEST_F(LinkTest, AnswerWrittenInPiecesArrivesAsOneFrame) {
  std::mutex seenLock;   // the socket orders these, but not in a way a race detector sees
  std::string seen;
  LoopbackHost host([&](int fd) {
    std::string request = readRequest(fd);
    {
      std::lock_guard<std::mutex> g(seenLock);
      seen = request;
    }
    // The header split in two, the body in three, and the next frame's first bytes behind it.
    for (const char* piece : {"00", "12", "HELLO", "-WOR", "LD!0005ABC"}) {
      sendText(fd, piece);
      pause(15);
    }
    sendText(fd, "DE");
    untilClosed(fd);
  });
  gprsTo(host);
  // disconnect is 0 so that the link stays open for the receive below.
  Exchange e = exchange(1, 0);
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.answer, "0012HELLO-WORLD!");
  {
    std::lock_guard<std::mutex> g(seenLock);
    EXPECT_EQ(seen, kRequest);
  }
  EXPECT_EQ(connectionStatus, CONNECTION_UP);
  // What came after the frame is the next receive's.
  unsigned char next[LINK_ANSWER_SIZE];
  // The next receive gets the 7 bytes left over from the first frame plus the 2 sent later, which
  // makes 9.
  int n = sdkCommRecvData(next, sizeof next, 30000, 0);
  ASSERT_EQ(n, 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(next), 9), "0005ABCDE");
}

TEST_F(LinkTest, AnswersThatAreNoAnswerFailWithNothingReceived) {
  // 1996 bytes of body plus the four-byte header make 2000, which exceeds the 1024-byte buffer.
  const std::string big(1996, 'X');
  const struct {
    const char* name;
    std::function<void(int)> host;
  } cases[] = {
      {"garbage", [](int fd) { sendText(fd, "HELLO, THIS IS NOT A FRAME"); untilClosed(fd); }},
      {"lying header", [](int fd) { sendText(fd, "0050SHORT"); }},
      {"2000 bytes", [&big](int fd) { sendText(fd, "1996" + big); untilClosed(fd); }},
      {"half a frame, then silence", [](int fd) { sendText(fd, "0020HALF"); untilClosed(fd); }},
      {"silence", [](int fd) { untilClosed(fd); }},
      {"closes at once", [](int) {}},
      {"header only, then closes", [](int fd) { sendText(fd, "00"); }},
  };
  for (const auto& c : cases) {
    // Each host first reads the request, so every fault lies on the answer side.
    LoopbackHost host([&c](int fd) {
      readRequest(fd);
      c.host(fd);
    });
    gprsTo(host);
    Exchange e = exchange();
    EXPECT_EQ(e.result, RESULT_NOTHING_RECEIVED) << c.name;
    EXPECT_EQ(e.length, 0) << c.name;
    EXPECT_TRUE(e.guardIntact) << c.name << ": written past the answer buffer";
    // Each case disconnects so that the next one connects to its own new host.
    remoteDisconnectX();
  }
  // The trace says what came.
  std::ifstream trace(paytest::rootPath("trace.log"));
  std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("header 'HELL' is not four digits"), std::string::npos);
  EXPECT_NE(text.find("header announces 1996 bytes, the buffer holds 1024"), std::string::npos);
  // "0020HALF" is eight bytes, header included, against the 24 that were announced.
  EXPECT_NE(text.find("answer incomplete: 8 bytes came"), std::string::npos);
}

TEST_F(LinkTest, FullBufferFrameIsTakenWhole) {
  // "1020" plus the four-byte header fills the buffer exactly, with no byte for the guard to
  // catch.
  const std::string body(LINK_ANSWER_SIZE - 4, 'B');
  LoopbackHost host([&body](int fd) {
    readRequest(fd);
    sendText(fd, "1020" + body);
    untilClosed(fd);
  });
  gprsTo(host);
  Exchange e = exchange();
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.length, LINK_ANSWER_SIZE);
  EXPECT_TRUE(e.guardIntact);
}

// The status steps of the transaction in work as the request leaves and the answer is awaited.
class ExchangeStatus : public LinkTest {
 protected:
  // A stored 0200 transaction at TS_BUILD_REQUEST gives the exchange a row whose status steps can
  // be checked in memory and in the store.
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_EQ(loadDb(1), 0);
    currentTransaction = TransactionRecord{};
    setField(currentTransaction.MTI, "0200");
    setField(currentTransaction.ProcessCode, "000000");
    currentTransaction.Status = TS_BUILD_REQUEST;
    ASSERT_GE(insertTransaction(), 0);
  }
  // getLastTransaction overwrites currentTransaction, so the transaction in work is saved first
  // and put back afterwards.
  int storedStatus() {
    TransactionRecord inWork = currentTransaction;
    getLastTransaction();
    int status = currentTransaction.Status;
    currentTransaction = inWork;
    return status;
  }
};

TEST_F(ExchangeStatus, NoAnswerLeavesTheRequestAwaitingItsAnswer) {
  LoopbackHost host([](int fd) {
    readRequest(fd);
    untilClosed(fd);
  });
  gprsTo(host);
  Exchange e = exchange(1, 0);
  EXPECT_EQ(e.result, RESULT_NOTHING_RECEIVED);
  // The request went out, so the status has moved to the answer-awaited step both in memory and in
  // the store.
  EXPECT_EQ(currentTransaction.Status, TS_REQUEST_RECIEVE);
  EXPECT_EQ(storedStatus(), TS_REQUEST_RECIEVE);
}

TEST_F(ExchangeStatus, RefusedSendFailsBeforeTheAnswerStep) {
  LoopbackHost host([](int fd) { untilClosed(fd); });
  gprsTo(host);
  termsdk::setDeviceValue("LINK", "SendFails", "1");
  Exchange e = exchange(1, 0);
  EXPECT_EQ(e.result, RESULT_SEND_FAILED);
  // When the send is refused, the status stays at the send step and never reaches the answer step.
  EXPECT_EQ(currentTransaction.Status, TS_REQUEST_SEND);
  EXPECT_EQ(storedStatus(), TS_REQUEST_SEND);
}

TEST_F(LinkTest, LinkFaultsOfTheDevice) {
  LoopbackHost host([](int fd) {
    readRequest(fd);
    sendText(fd, "0012HELLO-WORLD!");
    untilClosed(fd);
  });
  gprsTo(host);
  const struct {
    const char* section;
    const char* key;
    const char* value;
    int result;
  } cases[] = {
      {"LINK", "ConnectRefused", "1", RESULT_NO_LINK},
      {"GPRS", "Coverage", "0", RESULT_NO_LINK},
      {"SIM", "Present", "0", RESULT_NO_LINK},
      {"LINK", "SendFails", "1", RESULT_SEND_FAILED},
      {"LINK", "AnswerCutAfter", "10", RESULT_NOTHING_RECEIVED},
      {"LINK", "AnswerCutAfter", "16", 1},   // the whole frame is 16 bytes
  };
  // Each fault's old device value is put back afterwards, so only one fault is active at a time.
  // An answer cut after 10 bytes falls inside the 16-byte frame, while a cut after 16 lets the
  // whole frame through.
  for (const auto& c : cases) {
    std::string before = termsdk::deviceValue(c.section, c.key);
    termsdk::setDeviceValue(c.section, c.key, c.value);
    EXPECT_EQ(exchange().result, c.result) << c.section << "." << c.key << "=" << c.value;
    termsdk::setDeviceValue(c.section, c.key, before);
    remoteDisconnectX();
  }
  // With every fault restored, an exchange succeeds again.
  EXPECT_EQ(exchange().result, 1);
}

// A transient fault: the Nth attempt fails, and K in all; the ones before and after go through.
TEST_F(LinkTest, TransientLinkFaultsFailTheNthAttemptKTimes) {
  LoopbackHost host([](int fd) {
    readRequest(fd);
    sendText(fd, "0002OK");
    untilClosed(fd);
  });
  gprsTo(host);
  const struct {
    const char* atKey;
    const char* timesKey;
    const char* at;
    const char* times;
    int failure;
    std::vector<bool> fails;   // per exchange, each one connection and one send
  } cases[] = {
      {"FailSendAt", "FailSendTimes", "2", "3", RESULT_SEND_FAILED, {false, true, true, true, false, false}},
      {"FailSendAt", "FailSendTimes", "1", "0", RESULT_SEND_FAILED, {true, false, false}},
      {"FailConnectAt", "FailConnectTimes", "3", "2", RESULT_NO_LINK, {false, false, true, true, false}},
  };
  // FailSendAt 2 with FailSendTimes 3 fails exchanges 2, 3 and 4 and lets 5 and 6 through.
  // FailConnectAt 3 with FailConnectTimes 2 fails exchanges 3 and 4. With times 0, the first
  // exchange still fails once.
  for (const auto& c : cases) {
    termsdk::setDeviceValue("LINK", c.atKey, c.at);
    termsdk::setDeviceValue("LINK", c.timesKey, c.times);
    for (size_t i = 0; i < c.fails.size(); ++i) {
      EXPECT_EQ(exchange().result, c.fails[i] ? c.failure : 1)
          << c.atKey << "=" << c.at << ", " << c.timesKey << "=" << c.times << ": exchange " << i + 1;
      remoteDisconnectX();
    }
    // Only the at-key is reset to 0; the times-key keeps the case's value.
    termsdk::setDeviceValue("LINK", c.atKey, "0");
  }
}

TEST_F(LinkTest, DisconnectAfterTheAnswerLeavesTheStatus) {
  LoopbackHost host([](int fd) {
    readRequest(fd);
    sendText(fd, "0002OK");
    untilClosed(fd);
  });
  gprsTo(host);
  Exchange e = exchange(1, 1);
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.answer, "0002OK");
  // connectionStatus still reads CONNECTION_UP after a disconnect requested along with the
  // exchange, even though the send below shows the link is closed.
  EXPECT_EQ(connectionStatus, CONNECTION_UP);
  // The link itself is down.
  EXPECT_EQ(sdkCommSendData(reinterpret_cast<const unsigned char*>("0000"), 4, 1), SDK_ERR);
}

}  // namespace
}  // namespace linktest
