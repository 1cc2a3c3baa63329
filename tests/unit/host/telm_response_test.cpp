// Answers of the host dialect, hand-built with the codec: response codes, RRN, clock, the last
// approved STAN and what each kind of answer brings on approval.
#include "host/host_messages.h"
#include "telm_test_support.h"

using namespace telmtest;

namespace {

using Parser = int (*)(const unsigned char*, int);

int parse(Parser parser, const std::string& frame) {
  return parser(u8(frame), static_cast<int>(frame.size()));
}

class TelmResponse : public TelmTerminal {
 protected:
  void SetUp() override {
    TelmTerminal::SetUp();
    fillPurchase();
    setField(currentTransaction.StanNo, "000777");
    setField(currentTransaction.RRN, "stale");
    setField(currentTransaction.ResponseCode, "99");
  }
  static std::string lastStan() {
    setStanNumber(10);
    return turnRow.LastStanNo;
  }
};

TEST_F(TelmResponse, ApprovedAnswerSetsRrnClockAndLastApprovedStan) {
  std::string stan = stanNow();
  ASSERT_EQ(parse(parsePurchaseTransaction,
                  answer({{0, "0210"}, {11, stan}, {12, "093015"}, {13, "20230101"},
                          {37, "309876543210"}, {39, "00"}})),
            0);
  std::string clock = clockText();
  EXPECT_GE(clock, "20230101093015");
  EXPECT_LE(clock, "20230101093025");
  EXPECT_STREQ(currentTransaction.RRN, "309876543210");
  EXPECT_STREQ(currentTransaction.ResponseCode, "00");
  EXPECT_EQ(lastStan(), stan);
}

// Every card answer shares the same reading of field 39; only an approval moves the last STAN.
TEST_F(TelmResponse, ResponseCodesOfEveryCardAnswer) {
  struct Case {
    const char* code;  // nullptr: field 39 absent
    int result;
    const char* stored;
  } cases[] = {
      {"00", 0, "00"},     {"51", 51, "51"},  {"05", 5, "05"},
      {"9 ", 9, "9"},      {nullptr, TELM_NO_RESPONSE, ""},
      {"XY", TELM_NO_RESPONSE, ""},  // no digit at all is no code, never an approval
  };
  const std::pair<const char*, Parser> parsers[] = {
      {"purchase", parsePurchaseTransaction}, {"topup", parseTopupTransaction},
      {"voucher", parseVoucherTransaction},   {"bill", parseBillPaymentTransaction},
      {"balance", parseBalanceTransaction},
  };
  for (const auto& p : parsers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.first) + " " + (c.code ? c.code : "absent"));
      setLastSucceedStanNumber("000042");
      setField(currentTransaction.ResponseCode, "99");
      std::string frame = c.code ? answer({{0, "0210"}, {37, "111122223333"}, {39, c.code}})
                                 : answer({{0, "0210"}, {37, "111122223333"}});
      EXPECT_EQ(parse(p.second, frame), c.result);
      EXPECT_STREQ(currentTransaction.ResponseCode, c.stored);
      EXPECT_STREQ(currentTransaction.RRN, "111122223333");
      EXPECT_EQ(lastStan(), c.result == 0 ? stanNow() : "000042");
    }
  }
}

TEST_F(TelmResponse, AnswerWithoutResponseCodeLeavesTheClockAlone) {
  std::string before = clockText();
  EXPECT_EQ(parse(parsePurchaseTransaction,
                  answer({{0, "0210"}, {12, "093015"}, {13, "20230101"}})),
            TELM_NO_RESPONSE);
  EXPECT_EQ(clockText().substr(0, 8), before.substr(0, 8));
}

TEST_F(TelmResponse, FramesThatDoNotDescribeWhatArrivedAreNoAnswer) {
  std::string good = answer({{0, "0210"}, {39, "00"}});
  std::string bad[] = {
      "00x9" + good.substr(4),
      "9999" + good.substr(4),
      "1030" + good.substr(4) + std::string(1030, '0'),  // beyond the work buffer
      good.substr(0, 10),                                // cut short
      "",
  };
  const Parser parsers[] = {parsePurchaseTransaction, parseBalanceTransaction,
                            parseApproveTransaction, parseReverseTransaction,
                            parseLogonTransaction};
  for (Parser parser : parsers) {
    for (const std::string& frame : bad) {
      SCOPED_TRACE(frame.substr(0, 4));
      EXPECT_EQ(parse(parser, frame), TELM_NO_RESPONSE);
    }
  }
}

// The follow-up's code is returned, never written into the record: an approved purchase whose
// advice is answered 12 was once stored as declined.
TEST_F(TelmResponse, AdviceAndReversalReadTheCodeOnly) {
  for (Parser parser : {parseApproveTransaction, parseReverseTransaction}) {
    setField(currentTransaction.RRN, "keep");
    setField(currentTransaction.ResponseCode, "00");
    std::string before = clockText();
    EXPECT_EQ(parse(parser, answer({{0, "0230"}, {12, "093015"}, {13, "20230101"},
                                    {37, "309876543210"}, {39, "12"}})),
              12);
    EXPECT_STREQ(currentTransaction.ResponseCode, "00");
    EXPECT_STREQ(currentTransaction.RRN, "keep");
    EXPECT_EQ(clockText().substr(0, 8), before.substr(0, 8));
    EXPECT_EQ(parse(parser, answer({{0, "0230"}})), TELM_NO_RESPONSE);
    EXPECT_STREQ(currentTransaction.ResponseCode, "00");
  }
}

TEST_F(TelmResponse, BalanceOfField54) {
  struct Case {
    const char* field54;  // nullptr: absent
    const char* balance;
    const char* available;
  } cases[] = {
      {"000000234567C000000100000", "234567", "100000"},
      {"000000000000C000000000000", "", ""},
      {"000000234567", "234567", ""},          // short: what is there
      {"000000234567C0001", "234567", "1"},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field54 ? c.field54 : "absent");
    setField(currentTransaction.Balance, "stale");
    setField(currentTransaction.BalanceAvailable, "stale");
    std::string frame = c.field54 ? answer({{0, "0210"}, {39, "00"}, {54, c.field54}})
                                  : answer({{0, "0210"}, {39, "00"}});
    EXPECT_EQ(parse(parseBalanceTransaction, frame), 0);
    EXPECT_STREQ(currentTransaction.Balance, c.balance);
    EXPECT_STREQ(currentTransaction.BalanceAvailable, c.available);
  }
}

TEST_F(TelmResponse, VoucherAnswerBringsSerialDecryptedPinAndText) {
  std::string epc = hex(encrypt(kDataKey, "1234567890123456"));
  std::string field48 = "08ESC5551234232EPC" + epc + "05ERAHello";
  EXPECT_EQ(parse(parseVoucherTransaction, answer({{0, "0210"}, {39, "00"}, {48, field48}})), 0);
  EXPECT_STREQ(currentTransaction.BillId, "55512342");
  EXPECT_STREQ(currentTransaction.PaymentId, "1234567890123456");
  EXPECT_STREQ(currentTransaction.PurchaseId, "Hello");

  // A declined voucher answer brings nothing.
  currentTransaction.PaymentId[0] = '\0';
  EXPECT_EQ(parse(parseVoucherTransaction, answer({{0, "0210"}, {39, "12"}, {48, field48}})), 12);
  EXPECT_STREQ(currentTransaction.PaymentId, "");
}

// The voucher PIN reached the trace twice: in clear through the record's text form on every insert
// and status update, and as its cryptogram in the dump of field 48.
TEST_F(TelmResponse, VoucherPinAndItsCryptogramReachTheTraceOnlyMasked) {
  const std::string pin = "8642097531864209";
  std::string epc = hex(encrypt(kDataKey, pin));
  setField(currentTransaction.MTI, "0200");
  setField(currentTransaction.ProcessCode, PROCESS_CODE_VOUCHER);
  setField(currentTransaction.Price, "000000100000");
  ASSERT_EQ(insertTransaction(), SDK_DB_OK);
  EXPECT_EQ(parse(parseVoucherTransaction,
                  answer({{0, "0210"}, {39, "00"}, {48, "08ESC5551234232EPC" + epc + "05ERAHello"}})),
            0);
  ASSERT_EQ(std::string(currentTransaction.PaymentId), pin);
  ASSERT_EQ(updateTransaction(), SDK_DB_OK);

  std::string trace = readTrace();
  EXPECT_EQ(trace.find(pin), std::string::npos) << trace;
  EXPECT_EQ(trace.find(epc), std::string::npos) << trace;
  EXPECT_NE(trace.find("08ESC5551234232EPC****05ERAHello"), std::string::npos) << trace;
  EXPECT_NE(trace.find("PaymentId[****]"), std::string::npos) << trace;
  // A bill's payment identifier is no secret and stays readable.
  setField(currentTransaction.ProcessCode, PROCESS_CODE_BILL_PAYMENT);
  setField(currentTransaction.PaymentId, "12345");
  ASSERT_EQ(updateTransaction(), SDK_DB_OK);
  EXPECT_NE(readTrace().find("PaymentId[12345]"), std::string::npos);
}

TEST_F(TelmResponse, BillAnswerAppendsTheHostTextAndNeverOverrunsPurchaseId) {
  currentTransaction.PurchaseId[0] = '\0';
  EXPECT_EQ(parse(parseBillPaymentTransaction,
                  answer({{0, "0210"}, {39, "00"}, {48, "08BON9220A2F2"}})),
            0);
  EXPECT_STREQ(currentTransaction.PurchaseId, "ب د");

  // Many BON elements: the text is cut to the field on a character boundary.
  currentTransaction.PurchaseId[0] = '\0';
  std::string many;
  for (int i = 0; i < 10; ++i) many += "08BON92929292";
  EXPECT_EQ(parse(parseBillPaymentTransaction, answer({{0, "0210"}, {39, "00"}, {48, many}})), 0);
  std::string text = currentTransaction.PurchaseId;
  EXPECT_EQ(text.size(), 30u);  // fifteen two-byte letters fill the 31-byte field
  EXPECT_EQ(text, "ببببببببببببببب");
}

}  // namespace
