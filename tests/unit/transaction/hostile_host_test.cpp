// A purchase through a hostile line: a relay between the terminal and a real acquirer-sim changes
// the host's answer (or forges one the host never sent). However the answer was changed, no
// approval is stored, shown or printed, the charged amount is reversed (the reversal crosses the
// relay untouched), and the acquirer's ledger balances with nothing held.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "answer_relay.h"
#include "host_fixture.h"
#include "iso8583/iso_message.h"
#include "security/pinpad.h"
#include "transaction/recovery.h"

namespace {

using acqtest::SimProcess;
using acquirer::Fields;
using hosttest::countOf;
using hosttest::ticketCount;

// The MAC key of a terminal that has not logged on: the default key of its serial number.
std::string defaultMacKey() {
  unsigned char keyA[16], keyB[16];
  generateDefaultKeys(acqtest::kSerial, keyA, keyB);
  return std::string(reinterpret_cast<char*>(keyA), sizeof keyA);
}

Fields fieldsOf(const std::string& message) {
  Fields f;
  EXPECT_TRUE(acquirer::readMessage(message, f));
  return f;
}

// Packed as they are: no MAC is added.
std::string packedAsIs(const Fields& fields) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage m;
  for (const auto& [i, v] : fields.values) isoMsgSetField(i, v.data(), static_cast<std::uint32_t>(v.size()), m.get());
  unsigned char buffer[1024];
  std::uint32_t length = 0;
  EXPECT_EQ(isoMsgPack(&defs, m.get(), buffer, sizeof buffer, &length), ISO_OK);
  return std::string(reinterpret_cast<char*>(buffer), length);
}

// Signed as the host signs, under the terminal's MAC key: a host (or a thief of its key) that
// means it.
std::string resigned(Fields fields) {
  fields.values.erase(64);
  std::string key = defaultMacKey(), frame;
  EXPECT_TRUE(acquirer::buildFrame(fields, reinterpret_cast<const std::uint8_t*>(key.data()), frame));
  return frame.substr(4);
}

using Change = std::function<std::string(const std::string& request, const std::string& answer)>;

Change withField(int field, const char* value) {
  return [=](const std::string&, const std::string& answer) {
    Fields f = fieldsOf(answer);
    if (value) f.values[field] = value;
    else f.values.erase(field);
    return resigned(f);
  };
}

struct Case {
  const char* name;
  Change change;          // of the host's answer to the purchase
  bool forged;            // the relay answers the purchase itself; the host never sees it
  const char* fault;      // as the trace names it
};

const Case kCases[] = {
    {"MAC bytes flipped",
     [](const std::string&, std::string a) {
       a[a.size() - 8] = static_cast<char>(a[a.size() - 8] ^ 0xFF);
       a[a.size() - 1] = static_cast<char>(a[a.size() - 1] ^ 0x01);
       return a;
     },
     false, "MAC does not verify"},
    {"field 64 removed",
     [](const std::string&, const std::string& a) {
       Fields f = fieldsOf(a);
       f.values.erase(64);
       return packedAsIs(f);
     },
     false, "no MAC in field 64"},
    {"MAC zeroed", [](const std::string&, const std::string& a) { return a.substr(0, a.size() - 8) + std::string(8, '\0'); },
     false, "MAC does not verify"},
    {"forged approval", nullptr, true, "no MAC in field 64"},
    {"field 11 missing", withField(11, nullptr), false, "no STAN (field 11)"},
    {"field 11 changed", withField(11, "999999"), false, "other STAN (field 11)"},
    {"field 41 missing", withField(41, nullptr), false, "no terminal number (field 41)"},
    {"field 41 changed", withField(41, "87654321"), false, "other terminal number (field 41)"},
    {"field 42 missing", withField(42, nullptr), false, "no merchant number (field 42)"},
    {"field 42 changed", withField(42, "123456789012346"), false, "other merchant number (field 42)"},
    {"bytes changed in the middle",
     [](const std::string&, std::string a) {
       for (size_t i = a.size() / 2; i < a.size() / 2 + 3; ++i) a[i] = static_cast<char>(a[i] ^ 0x08);
       return a;
     },
     false, "MAC does not verify"},
    {"approval turned into 05, MAC zeroed",
     [](const std::string&, const std::string& a) {
       Fields f = fieldsOf(a);
       f.values[39] = "05";
       f.values[64] = std::string(8, '\0');
       return packedAsIs(f);
     },
     false, "MAC does not verify"},
};

// The host's approval as it would look, made up from the request: the fields it echoes, a
// reference number, code 00 and no MAC.
bool forgeApproval(const std::string& request, std::string& answer) {
  Fields r = fieldsOf(request);
  if (r.get(0) != "0200") return false;
  Fields a;
  a.values[0] = "0210";
  for (int echo : {3, 4, 11, 12, 13, 41, 42}) a.values[echo] = r.get(echo);
  a.values[37] = "777777777777";
  a.values[39] = "00";
  answer = packedAsIs(a);
  return true;
}

class HostileHost : public hosttest::HostFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(HostileHost, NoApprovalAndTheChargeIsReversed) {
  const Case& c = GetParam();
  // Only the purchase's answer is changed; the reversal that follows crosses untouched.
  paytest::AnswerRelay relay(
      sim.host.port,
      [&c](const std::string& request, const std::string& answer) {
        return !c.forged && request.compare(0, 4, "0200") == 0 ? c.change(request, answer) : answer;
      },
      c.forged ? paytest::AnswerRelay::Forge(forgeApproval) : nullptr);
  ASSERT_GT(relay.port, 0);
  hosttest::TraceMark mark;
  pointLinkAt(relay.port);
  ASSERT_EQ(linkUp(), 1);
  card("120000");

  int result = doTransaction(TT_PURCHASE);
  EXPECT_EQ(result, RESULT_NO_RESPONSE_CODE);
  completeService(result, RECEIPT_PURCHASE);
  // The reversal leaves at once; on a busy machine its answer may come after the terminal's
  // (time-scaled) wait, and then the row stays owed for the next recovery run, as on a real line.
  if (storedStatus() == TS_REQUEST_REVERSE_PRINT_72H) {
    pointLinkAt(relay.port);
    checkLastTransactionStatus(1);
  }

  EXPECT_EQ(storedStatus(), TS_REQUEST_REVERSE_FINALIZED);
  EXPECT_STREQ(currentTransaction.ResponseCode, "") << "no code of a refused answer is stored";
  EXPECT_STREQ(currentTransaction.RRN, "") << "no reference of a refused answer is stored";
  EXPECT_EQ(ticketCount(), tickets + 1) << "the reversal notice only, no receipt";
  std::string trace = mark.since();
  EXPECT_NE(trace.find(std::string("answer refused: ") + c.fault), std::string::npos) << trace;
  // No parser read it: no reference, clock or last approved STAN was taken from it.
  EXPECT_EQ(trace.find("parsePurchase"), std::string::npos) << trace;

  std::string log = sim.log();
  EXPECT_EQ(countOf(log, " mti=0200 stan="), c.forged ? 0 : 1) << log;
  EXPECT_GE(countOf(log, " mti=0400 stan="), 1) << "the reversal reached the host\n" << log;
  expectLedger(c.forged ? "consistent open=0 confirmed=0 reversed=0" : "consistent open=0 confirmed=0 reversed=1");
  EXPECT_EQ(balances(), std::make_pair(acqtest::kCardBalance, acqtest::kCardBalance));
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileHost, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
