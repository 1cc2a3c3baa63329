// The host's own rules without a network: bill check digits, host code-page text, tagged elements,
// fault matching, the configuration's refusals, the host's own MAC and PIN check against the
// terminal's crypto and the ledger's consistency check.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "config.h"
#include "faults.h"
#include "host_text_encode.h"
#include "keys.h"
#include "ped/crypto.h"
#include "services.h"
#include "sim_harness.h"
#include "tagged.h"

using namespace acquirer;

// Each case hands a bill identifier and a payment identifier to readBill together. The commented
// cases each change one final digit of a valid pair and must be refused; the table's comments name
// which check digit each change spoils.
TEST(AcquirerRules, BillIdentifiers) {
  struct Case {
    const char* bill;
    const char* payment;
    bool valid;
    int organisation;
    long long amount;
  };
  const Case cases[] = {
      {"912345610", "12530260", true, 1, 125000},
      {"712345624", "12530264", true, 2, 125000},
      {"912345611", "12530260", false, 0, 0},   // bill check digit
      {"912345610", "12530250", false, 0, 0},   // payment check digit
      {"912345610", "12530261", false, 0, 0},   // combined check digit
      {"12345", "12530260", false, 0, 0},       // five digits: too short
      {"91234561A", "12530260", false, 0, 0},
  };
  for (const auto& c : cases) {
    Bill bill;
    std::string reason;
    // Only the verdict is compared; reason is filled but never checked, and a failure message
    // names the pair.
    EXPECT_EQ(readBill(c.bill, c.payment, bill, reason), c.valid) << c.bill << "/" << c.payment;
    // The decoded fields are compared only for accepted pairs, since the test expects nothing of
    // bill after a refusal.
    if (c.valid) {
      EXPECT_EQ(bill.organisation, c.organisation);
      EXPECT_EQ(bill.amount, c.amount);
    }
  }
}

// A null hex means encodeHostText must refuse the text. Latin digits map ("34" gives 8384) but the
// Latin letters of "Shop" do not, and an empty text is accepted as an empty hex string.
TEST(AcquirerRules, HostCodePageText) {
  struct Case {
    const char* text;
    const char* hex;  // nullptr: refused
  };
  // Worked example: "ب د" gives 92 20 A2, so the space travels as 20 between the two letters'
  // bytes.
  const Case cases[] = {
      {"ب د", "9220A2"},
      {"۱۲ 34", "8182208384"},  // Persian and Latin digits both travel as the code page's digits
      {"می‌خواهم", "F4FCA0F890F9F4"},  // the zero-width non-joiner is dropped
      {"", ""},
      {"Shop", nullptr},
  };
  for (const auto& c : cases) {
    std::string hex, unmapped;
    // unmapped is filled by the call but not examined here.
    EXPECT_EQ(encodeHostText(c.text, hex, unmapped), c.hex != nullptr) << c.text;
    if (c.hex) {
      EXPECT_EQ(hex, c.hex) << c.text;
    }
  }
}

// As the cases read, an element is a two-digit length, a three-letter tag and that many value
// characters: "03MPN021" is one element, tag MPN, value "021". Reading keeps the elements before a
// bad one ("03MPN02104OTS" keeps MPN and drops the short OTS) and keeps none when the first one is
// bad: a wrong length ("05ABC12"), a zero length or a non-digit length.
TEST(AcquirerRules, TaggedElementsAreReadWithinBounds) {
  struct Case {
    std::string text;
    size_t count;
  };
  std::string many;
  // Twenty-five well-formed elements are written, but reading must stop at kMaxElements.
  for (int i = 0; i < 25; ++i) appendElement(many, "ABC", "x");
  const Case cases[] = {
      {"", 0}, {"03MPN021", 1}, {"05ABC12", 0}, {"00XYZ03MPN021", 0}, {"x3MPN021", 0},
      {"03MPN02104OTS", 1}, {many, kMaxElements},
  };
  for (const auto& c : cases) EXPECT_EQ(readElements(c.text).size(), c.count) << c.text;
  std::string text;
  // Both refused appends must leave text untouched, which the empty check after them confirms.
  EXPECT_FALSE(appendElement(text, "TOO", std::string(100, 'x')));
  EXPECT_FALSE(appendElement(text, "NIL", ""));
  EXPECT_TRUE(text.empty());
}

// The host computes its MACs and PIN checks on its own DES calls: they must agree with the
// terminal's crypto at every padding (no tail, a partial tail, no data at all).
TEST(AcquirerRules, MacAndPinCheckAgreeWithTheTerminalsCrypto) {
  // A sixteen-byte, double-length key shared by both implementations.
  const std::uint8_t key[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  std::uint8_t data[41];
  // A fixed byte pattern, so every run MACs the same data.
  for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // The lengths cover no data, a partial block, one exact 8-byte block, one byte past a block, and
  // several blocks with and without a tail.
  for (size_t length : {0, 1, 7, 8, 9, 16, 23, 41}) {
    std::uint8_t ours[8], theirs[8];
    ASSERT_TRUE(macOf(key, data, length, ours));
    ASSERT_TRUE(termsdk::crypto::retailMac(key, 16, data, length, theirs));
    EXPECT_EQ(std::string(ours, ours + 8), std::string(theirs, theirs + 8)) << length << " bytes";
  }
  const std::string pan = "6037990000000001";
  std::uint8_t clear[8], block[8];
  // The PIN block is built and encrypted by the terminal's own functions, so pinMatches is checked
  // against what a terminal really sends.
  ASSERT_TRUE(termsdk::crypto::pinBlockFormat0(pan, "1234", clear));
  ASSERT_TRUE(termsdk::crypto::desEcb(key, 16, true, clear, block, 8));
  EXPECT_TRUE(pinMatches(key, block, pan, "1234"));
  EXPECT_FALSE(pinMatches(key, block, pan, "1235"));
  // The PAN differs in one digit that ISO format 0 mixes into the block, so the right PIN under
  // the wrong card must not match.
  EXPECT_FALSE(pinMatches(key, block, "6037990000000011", "1234"));
}

// Each descriptor passed to choose holds the MTI, the amount, an unused field, the terminal and
// the original's key. Rules are tried against it, and fired names the rule that matched.
TEST(AcquirerRules, FaultRulesMatchCountAndRetry) {
  FaultBook book;
  FaultRule suffix, every, retry;
  std::string error;
  ASSERT_TRUE(parseFaultRule("suffix", {{"amount_suffix", "051"}, {"mti", "0200"}, {"action", "decline"}, {"code", "51"}},
                             suffix, error)) << error;
  ASSERT_TRUE(parseFaultRule("every", {{"every", "2"}, {"terminal", "T1"}, {"action", "noanswer"}}, every, error));
  ASSERT_TRUE(parseFaultRule("retry", {{"action", "retry"}, {"code", "91"}, {"times", "2"}}, retry, error));
  book.replaceAll({suffix, every, retry});
  FaultRule fired;
  // The amount 000000010051 ends in 051, so the suffix rule declines it.
  EXPECT_TRUE(book.choose({"0200", "000000010051", "", "T9", ""}, fired));
  EXPECT_EQ(fired.name, "suffix");
  // A 0220 fails the suffix rule's MTI, but the retry rule may still fire, so only "suffix did not
  // fire" is asserted.
  EXPECT_FALSE(book.choose({"0220", "000000010051", "", "T9", "a"}, fired) && fired.name == "suffix");
  // The every rule counts only T1's requests, and this amount does not end in 051: the first
  // request is let through and the second is caught.
  EXPECT_FALSE(book.choose({"0200", "000000010052", "", "T1", ""}, fired));  // first of two
  EXPECT_TRUE(book.choose({"0200", "000000010052", "", "T1", ""}, fired));
  EXPECT_EQ(fired.name, "every");
  // Retry: twice per original, then served; another original starts again.
  for (int i = 0; i < 2; ++i) {
    // The last field, "000001@101010", identifies the original, and retry counts per original.
    ASSERT_TRUE(book.choose({"0400", "000000001000", "", "T9", "000001@101010"}, fired));
    EXPECT_EQ(fired.name, "retry");
  }
  // A third try of the same original is served, while a new key ("000002@...") is retried again
  // from the start.
  EXPECT_FALSE(book.choose({"0400", "000000001000", "", "T9", "000001@101010"}, fired));
  EXPECT_TRUE(book.choose({"0400", "000000001000", "", "T9", "000002@101010"}, fired));
  EXPECT_FALSE(book.choose({"0200", "000000001000", "", "T9", ""}, fired));  // retry is for 0220/0400

  const std::pair<KeyValues, const char*> refused[] = {
      {{{"action", "decline"}}, "needs code"},
      {{{"action", "delay"}}, "needs delay_ms"},
      {{{"action", "explode"}}, "bad value"},
      {{{"action", "close"}, {"colour", "red"}}, "unknown key"},
      {{{"action", "close"}, {"mti", "02"}}, "bad value"},
  };
  // Each refusal's error must contain the expected fragment. fired serves only as the output
  // argument here.
  for (const auto& [values, why] : refused) {
    EXPECT_FALSE(parseFaultRule("x", values, fired, error));
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
}

TEST(AcquirerRules, SampleConfigurationKnowsTheDemoTerminal) {
  Config config;
  std::string error;
  // ACQUIRER_SAMPLE_CONFIG is the sample file, and the values checked are the demo identities that
  // the harness constants also use.
  ASSERT_TRUE(loadConfig(ACQUIRER_SAMPLE_CONFIG, config, error)) << error;
  EXPECT_EQ(config.listen.port, 8583);
  EXPECT_EQ(config.tms.port, 8584);
  ASSERT_TRUE(config.terminals.count("12345678"));
  EXPECT_EQ(config.terminals["12345678"].serial, "G3D000000001");
  EXPECT_EQ(config.terminals["12345678"].merchant, "123456789012345");
  ASSERT_TRUE(config.cards.count("6037991234567893"));
  EXPECT_EQ(config.cards["6037991234567893"].pin, "1234");
  EXPECT_EQ(config.cards["6037991234567893"].balance, 5000000);

  struct Case {
    const char* text;
    const char* error;
  };
  // Each text is a minimal configuration that loadConfig must refuse with the given fragment. A
  // merchant named "Shop" fails for the same reason the code-page test refuses "Shop".
  const Case cases[] = {
      {"[merchant.123456789012345]\nname=Shop\n", "no code for 'S'"},
      {"[terminal.12345678]\nserial=X\nmerchant=999999999999999\n", "no section [merchant.999999999999999]"},
      {"[card.123]\npin=1234\n", "13 to 19 digits"},
      {"[card.6037991234567893]\npin=12\n", "4 to 12 digits"},
      {"[fault.x]\naction=decline\n", "needs code"},
      {"[gadget.x]\n", "unknown kind"},
      {"[server]\nlisten=8583\n", "HOST:PORT"},
  };
  acqtest::TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir / "acquirer.ini";
    // Every case overwrites the same file in one temporary folder.
    std::ofstream(path) << c.text;
    EXPECT_FALSE(loadConfig(path, config, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(AcquirerRules, LedgerCheckFindsMoneyThatDoesNotAddUp) {
  acqtest::SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.log();
  acqtest::terminalReady();
  acqtest::Term term(sim);
  // One purchase of 1000 is approved, which leaves an open hold of 1000 on the demo card.
  ASSERT_EQ(term.code(term.financial("1000")), "00");
  // The simulator is stopped before the ledger is reported on and edited directly.
  sim.stop();
  std::string text;
  // summary=false asks for the full report, and exit status 0 means the ledger adds up.
  EXPECT_EQ(sim.ledgerReport(text, false), 0) << text;
  // The hold does not lower the balance: balance stays at the opening 5000000 and held is 1000.
  EXPECT_NE(text.find("card 603799***7893 opening=5000000 balance=5000000 held=1000"), std::string::npos) << text;
  EXPECT_NE(text.find("purchase card=603799***7893 amount=1000"), std::string::npos) << text;
  // available is balance minus held: 1000007199999 - 1000 = 1000007198999.
  EXPECT_NE(text.find("totals opening=1000007199999 balance=1000007199999 held=1000 available=1000007198999"),
            std::string::npos)
      << text;

  // A hold that the card no longer counts: the check must say so and fail.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(sim.ledger.c_str(), &db), SQLITE_OK);
  // Zeroing held on every card makes the card disagree with its one open hold of 1000.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE cards SET held = 0", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // The summary run must now exit 1 and name both the mismatch and the counts of holds by state.
  EXPECT_EQ(sim.ledgerReport(text), 1);
  EXPECT_NE(text.find("held 0 but open holds sum to 1000"), std::string::npos) << text;
  EXPECT_NE(text.find("INCONSISTENT open=1 confirmed=0 reversed=0"), std::string::npos) << text;
}
