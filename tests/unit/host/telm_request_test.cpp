// Requests of the host dialect, checked byte by byte against messages composed here from the
// field table, with the MAC recomputed under the known MAC key.
#include "host/host_messages.h"
#include "telm_test_support.h"

using namespace telmtest;

namespace {

class TelmRequest : public TelmTerminal {
 protected:
  // Builds with the given builder until the clock did not tick during the build (fields 12 and 13
  // of advices and logons are not kept anywhere else). clockBefore receives the clock's text;
  // builds_ counts the builds, each of which may have advanced the STAN.
  template <class Builder>
  std::string build(Builder builder, std::string* clockBefore) {
    builds_ = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      ++builds_;
      TransactionRecord saved = currentTransaction;
      std::string before = clockText();
      unsigned char frame[HOST_BUFFER_SIZE];
      int length = builder(frame, sizeof frame);
      std::string after = clockText();
      if (before == after || attempt == 2) {
        *clockBefore = before;
        return unframe(frame, length);
      }
      currentTransaction = saved;
    }
    return "";
  }

  // The STAN a builder that advances it gave on its last build.
  std::string advancedFrom(const std::string& stan) const {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", std::stoi(stan) + builds_);
    return text;
  }

  int builds_ = 0;

  // The message's MAC must be the retail MAC of everything before it under the MAC key.
  static void expectMac(const std::string& message) {
    ASSERT_GT(message.size(), 8u);
    EXPECT_EQ(hex(message.substr(message.size() - 8)),
              hex(macOf(kMacKey, message.substr(0, message.size() - 8))));
  }
};

TEST_F(TelmRequest, PurchaseCarriesEveryFieldOfTheTableAndANormalisedTrack2) {
  fillPurchase();
  std::string stanBefore = stanNow();
  std::string clock;
  std::string message = build(getPurchaseTransaction, &clock);
  std::string stan = advancedFrom(stanBefore);
  const TransactionRecord& t = currentTransaction;

  // The record holds what was sent: new STAN, clock values, normalised track 2, last STAN.
  EXPECT_STREQ(t.StanNo, stan.c_str());
  EXPECT_STREQ(t.DateTime, clock.c_str());
  EXPECT_EQ(std::string(t.Date), clock.substr(2, 6));
  EXPECT_EQ(std::string(t.Time), clock.substr(8, 6));
  EXPECT_STREQ(t.Track2, "6037991234567890=25121010000000000000");
  EXPECT_STREQ(t.LastSucceedStan, "000042");
  EXPECT_EQ(stanNow(), stan);

  std::string expected = "0200" + bytes("713C000060C11001") + ll("6037991234567890") + "000000" +
                         "000000150000" + "000042" + stan + clock.substr(8, 6) +
                         clock.substr(0, 8) + "2512" + ll("G3SN00112233") +
                         ll("6037991234567890=25121010000000000000") + "12345678" +
                         "000000987654321" + lll("17PAVG3QMR202206291002") +
                         bytes("1122334455667788");
  ASSERT_EQ(message.size(), expected.size() + 8);
  EXPECT_EQ(hex(message.substr(0, expected.size())), hex(expected));
  expectMac(message);

  // The dump in the trace masks the card.
  std::string trace = readTrace();
  EXPECT_EQ(trace.find("6037991234567890"), std::string::npos);
  EXPECT_NE(trace.find("603799***7890"), std::string::npos);
}

// Bill payment, voucher and top-up go out as the same financial request, with their own private
// data in field 48.
TEST_F(TelmRequest, EveryFinancialServiceBuildsTheFinancialRequest) {
  struct Case {
    const char* name;
    int (*builder)(unsigned char*, int);
    const char* processCode;
    const char* privateData;
  } cases[] = {
      {"bill", getBillPaymentTransaction, "170000", "04BID123404BPI5678"},
      {"voucher", getVoucherTransaction, "190000", "04EOC9912"},
      {"top-up", getTopupTransaction, "180000", "04EOC992111TPN09121234567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fillPurchase();
    setField(currentTransaction.ProcessCode, c.processCode);
    setField(currentTransaction.PrivateData, c.privateData);
    std::string clock;
    std::string message = build(c.builder, &clock);
    std::string head = "0200" + bytes("713C000060C11001") + ll("6037991234567890") + c.processCode;
    EXPECT_EQ(hex(message.substr(0, head.size())), hex(head));
    EXPECT_NE(message.find("000000987654321" + lll(c.privateData)), std::string::npos);
    expectMac(message);
  }
}

TEST_F(TelmRequest, BalanceSendsZeroAmountAndNoPrivateData) {
  fillPurchase();
  setField(currentTransaction.ProcessCode, "310000");
  setField(currentTransaction.LastSucceedStan, "999999");
  std::string stanBefore = stanNow();
  std::string clock;
  std::string message = build(getBalanceTransaction, &clock);
  std::string stan = advancedFrom(stanBefore);

  std::string expected = "0200" + bytes("713C000060C01001") + ll("6037991234567890") + "310000" +
                         "000000000000" + "000042" + stan + clock.substr(8, 6) +
                         clock.substr(0, 8) + "2512" + ll("G3SN00112233") +
                         ll("6037991234567890=25121010000000000000") + "12345678" +
                         "000000987654321" + bytes("1122334455667788");
  ASSERT_EQ(message.size(), expected.size() + 8);
  EXPECT_EQ(hex(message.substr(0, expected.size())), hex(expected));
  expectMac(message);
  EXPECT_STREQ(currentTransaction.StanNo, stan.c_str());
  EXPECT_STREQ(currentTransaction.LastSucceedStan, "999999");  // only purchases copy it
}

// Advice and reversal of a stored purchase: the STAN counter is kept, the record untouched, and
// field 48 names the original.
TEST_F(TelmRequest, AdviceAndReversalNameTheOriginalAndKeepTheStan) {
  struct Case {
    const char* name;
    int (*builder)(unsigned char*, int);
    const char* mti;
    const char* field48;
  } cases[] = {
      {"advice", getApproveTransaction, "0220",
       "14OTD2023010109301506OTS00012312OTR30987654321017PAVG3QMR202206291002"},
      {"reversal", getReverseTransaction, "0400",
       "12OTD23010109301506OTS00012317PAVG3QMR202206291002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    currentTransaction = TransactionRecord{};
    fillPurchase();
    setField(currentTransaction.Date, "230101");
    setField(currentTransaction.Time, "093015");
    setField(currentTransaction.DateTime, "20230101093015");
    setField(currentTransaction.StanNo, "000123");
    setField(currentTransaction.RRN, "309876543210");
    TransactionRecord before = currentTransaction;
    std::string stan = stanNow();
    std::string clock;
    std::string message = build(c.builder, &clock);

    std::string expected = c.mti + bytes("7138000040C10001") + ll("6037991234567890") +
                           "000000" + "000000150000" + "000042" + stan + clock.substr(8, 6) +
                           clock.substr(0, 8) + ll("G3SN00112233") + "12345678" +
                           "000000987654321" + lll(c.field48);
    ASSERT_EQ(message.size(), expected.size() + 8);
    EXPECT_EQ(message.substr(0, expected.size()), expected);
    expectMac(message);
    EXPECT_EQ(stanNow(), stan);
    EXPECT_EQ(std::memcmp(&before, &currentTransaction, sizeof before), 0);
  }
}

TEST_F(TelmRequest, LogonAdvancesTheStanAndLeavesTheRecordAlone) {
  fillPurchase();
  TransactionRecord before = currentTransaction;
  std::string stanBefore = stanNow();
  std::string clock;
  std::string message = build(getLogonTransaction, &clock);
  std::string stan = advancedFrom(stanBefore);

  std::string expected = "0800" + bytes("2138000040C00001") + "250000" + "000042" + stan +
                         clock.substr(8, 6) + clock.substr(0, 8) + ll("G3SN00112233") +
                         "12345678" + "000000987654321";
  ASSERT_EQ(message.size(), expected.size() + 8);
  EXPECT_EQ(message.substr(0, expected.size()), expected);
  expectMac(message);
  EXPECT_EQ(stanNow(), stan);
  EXPECT_EQ(std::memcmp(&before, &currentTransaction, sizeof before), 0);
}

TEST_F(TelmRequest, ShortTerminalNumberIsPaddedAndAnOverlongTrack2BuildsNothing) {
  fillPurchase();
  setField(config.TerminalNo, "123");
  std::string clock;
  std::string message = build(getPurchaseTransaction, &clock);
  EXPECT_NE(message.find("00000123000000987654321"), std::string::npos);

  // Track 2 holds at most 37 characters on the wire; a longer one must not be sent cut.
  setField(currentTransaction.Track2, "6037991234567890D251210100000000000000000");
  unsigned char frame[HOST_BUFFER_SIZE];
  EXPECT_EQ(getPurchaseTransaction(frame, sizeof frame), 0);
}

TEST_F(TelmRequest, ARequestThatDoesNotFitTheBufferIsNotBuilt) {
  fillPurchase();
  unsigned char frame[64];
  EXPECT_EQ(getPurchaseTransaction(frame, sizeof frame), 0);
}

TEST(TelmFrame, HeaderIsTheLengthInFourDigits) {
  std::string message(123, 'x');
  unsigned char frame[200];
  ASSERT_EQ(telmWriteFrame(u8(message), message.size(), frame, sizeof frame), 127);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), 4), "0123");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame) + 4, 123), message);
  EXPECT_EQ(telmWriteFrame(u8(message), message.size(), frame, 126), 0);
}

TEST(TelmFrame, ReadingRefusesHeadersThatDoNotDescribeWhatArrived) {
  paytest::terminalRoot();
  std::string body(1030, 'x');
  struct Case {
    std::string frame;
    int length;  // the announced length, or -1 for a refusal
  } cases[] = {
      {"0003abc", 3},
      {"0002abc", 2},     // trailing bytes are the unpacker's concern
      {"0004abc", -1},    // more than arrived
      {"12a4" + body, -1},
      {" 123" + body, -1},
      {"1025" + body, -1},  // more than the work buffer
      {"1024" + body, 1024},
      {"00", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.substr(0, 8));
    const unsigned char* message = nullptr;
    EXPECT_EQ(telmReadFrame(u8(c.frame), c.frame.size(), &message), c.length);
    EXPECT_EQ(message != nullptr, c.length >= 0);
  }
}

TEST(TelmTrack2, SeparatorAfterSixteenDigitsBecomesEquals) {
  const char* cases[][2] = {
      {"6037991234567890D2512101", "6037991234567890=2512101"},
      {"6037991234567890=2512101", "6037991234567890=2512101"},
      {"603799123456789", "603799123456789"},
      {"", ""},
  };
  for (auto& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c[0]);
    telmNormaliseTrack2(text);
    EXPECT_STREQ(text, c[1]);
  }
}

TEST(TelmUnavailable, ConfigurationAndPaperRollHaveNoMessage) {
  paytest::terminalRoot();
  unsigned char frame[HOST_BUFFER_SIZE];
  EXPECT_EQ(getConfigTransaction(frame, sizeof frame), 0);
  EXPECT_EQ(getRollRequestTransaction(frame, sizeof frame), 0);
  EXPECT_EQ(parseConfigTransaction(u8("0000"), 4), TELM_NOT_AVAILABLE);
  EXPECT_EQ(parseRollRequestTransaction(u8("0000"), 4), TELM_NOT_AVAILABLE);
}

}  // namespace
