// Every customer service from a swipe to its receipt on the real payterm, against the real
// acquirer-sim: the keys a customer presses, the result screen, the printed tickets, the stored
// row, the advice and the acquirer's ledger, approved and declined.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "in_service.h"

namespace {

using paytest::contains;

using paytest::Step;

// Fixture for the customer-service tests: each test starts from a terminal in service, with the
// customer copy made to wait on the result screen and a time scale set before the base SetUp runs.
class CustomerServices : public paytest::InService {
 protected:
  // The pushed setting and timeScale are assigned first and InService::SetUp is called last, so
  // both are in place when the base starts its work.
  void SetUp() override {
    // The customer copy waits for Enter on the result screen (as the terminal leaves the factory),
    // so that the result can be read before the receipt.
    settings.push_back({"RECEIT", "SupervisorCustomerReceit", "0"});
    timeScale = 10;
    InService::SetUp();
  }

  // Looks up a screen text by its message number, so tests can wait for a screen without spelling
  // out its text; the second argument is always 1 here.
  static std::string uiText(int number) { return paytest::uiMessage(number, 1); }
  // The ledger report's line of one card.
  std::string cardLine(const std::string& masked) {
    // Reads the acquirer's ledger report fresh on each call, so the line reflects what the host
    // booked by then.
    std::istringstream in(sim->ledgerReport());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("card " + masked + " ", 0) == 0) return line;
    return "";
  }
};

// One row of the parameterised test: the card to swipe, the keys to press and everything the test
// then expects from the screen, printer, database and acquirer.
struct Service {
  const char* name;
  const char* track2;
  std::vector<Step> steps;                // from the customer menu to the PIN's Enter
  std::vector<const char*> resultScreen;  // texts of the result screen (empty: it does not wait)
  std::vector<const char*> tickets;       // a regular expression per printed ticket, in order
  const char* row;                        // the stored row as `paytool db dump` shows it ("" none)
  // The whole ledger summary line, compared exactly with sim->ledgerLine().
  const char* ledger;
  // The test cuts the masked number out of this line with substr(5, 13): "card " is 5 characters
  // and "603799***7893" is 13.
  const char* card;                       // the card's ledger line
  // Exact number of 0220 requests the acquirer must have seen for this row.
  int advices;
};

// Each track keeps a 16-digit card number followed by '=' at index 16; the trace check relies on
// that layout.
const char kDemo[] = "6037991234567893=29121010000012300000";
const char kSmallBalance[] = "6219861012345673=28121010000045600000";
const char kBlocked[] = "5892101234567895=27061010000078900000";
const char kExpired[] = "6274121234567899=20011010000011100000";

// Appends the PIN step, so every row built with it ends at the PIN's Enter; rows that need a wrong
// PIN pass their own, e.g. "4321E", otherwise "1234E" is typed.
std::vector<Step> steps(std::initializer_list<Step> first, const char* pin = "1234E") {
  std::vector<Step> all(first);
  all.push_back({"Enter PIN", pin});
  return all;
}

// Built once on first call as a function-local static; each entry's values follow the member order
// of Service.
const std::vector<Service>& services() {
  static const std::vector<Service> all = {
      // A zero amount is asked again; the purchase is then approved, printed twice and advised.
      {"purchase",
       kDemo,
       steps({{"Choose a service", "1"}, {"Enter amount", "0E"}, {"Enter amount", "120000E"}}),
       {"\"title\":\"Purchase\"", "\"text\":\"Amount\"", "\"text\":\"120,000 Rial\"", "603799\\*\\*\\*7893"},
       {"Purchase - Customer copy[\\s\\S]*Amount +120,000", "Purchase - Merchant copy[\\s\\S]*Amount +120,000"},
       "purchase +120000 .* 00 TS_REQUEST_SUCCEED_FINALIZED",
       "consistent open=0 confirmed=1 reversed=0",
       "card 603799***7893 opening=5000000 balance=4880000 held=0 available=4880000",
       1},
      {"purchase declined",
       kDemo,
       steps({{"Choose a service", "1"}, {"Enter amount", "100051E"}}),
       {"\"title\":\"Purchase\"", "Insufficient funds"},
       {"Purchase - Customer copy[\\s\\S]*Insufficient funds"},
       "purchase +100051 .* 51 TS_REQUEST_FAILED_FINALIZED",
       "consistent open=0 confirmed=0 reversed=0",
       "card 603799***7893 opening=5000000 balance=5000000 held=0 available=5000000",
       0},
      {"purchase with identifier",
       kDemo,
       steps({{"Choose a service", "2"}, {"Enter amount", "150000E"}, {"Payment ID", "98765432E"}}),
       {"\"title\":\"Purchase\"", "98765432", "\"text\":\"150,000 Rial\""},
       {"Purchase - Customer copy[\\s\\S]*98765432[\\s\\S]*150,000", "Purchase - Merchant copy"},
       "purchase +150000 .* 00 TS_REQUEST_SUCCEED_FINALIZED",
       "consistent open=0 confirmed=1 reversed=0",
       "card 603799***7893 opening=5000000 balance=4850000 held=0 available=4850000",
       1},
      {"purchase with identifier, wrong PIN",
       kDemo,
       steps({{"Choose a service", "2"}, {"Enter amount", "150000E"}, {"Payment ID", "98765432E"}}, "4321E"),
       {"\"title\":\"Purchase\"", "Wrong PIN"},
       {"Purchase - Customer copy[\\s\\S]*Wrong PIN"},
       "purchase +150000 .* 55 TS_REQUEST_FAILED_FINALIZED",
       "consistent open=0 confirmed=0 reversed=0",
       "card 603799***7893 opening=5000000 balance=5000000 held=0 available=5000000",
       0},
      {"balance",
       kDemo,
       steps({{"Choose a service", "5"}}),
       {"Balance inquiry", "5,000,000"},
       {"Balance[\\s\\S]*5,000,000"},
       "",
       "consistent open=0 confirmed=0 reversed=0",
       "card 603799***7893 opening=5000000 balance=5000000 held=0 available=5000000",
       0},
      {"balance of a blocked card",
       kBlocked,
       steps({{"Choose a service", "5"}}, "1111E"),
       {"Balance inquiry", "Restricted card"},
       {"Balance[\\s\\S]*Restricted card"},
       "",
       "consistent open=0 confirmed=0 reversed=0",
       "card 589210***7895 opening=1000000 balance=1000000 held=0 available=1000000",
       0},
      {"bill payment",
       kDemo,
       steps({{"Choose a service", "6"}, {"Bill ID", "912345610E"}, {"Payment ID", "12530260E"}}),
       {"Bill payment", "\"text\":\"125,000 Rial\""},
       {"Bill[\\s\\S]*912345610[\\s\\S]*12530260[\\s\\S]*125,000"},
       "bill payment +125000 .* 00 TS_REQUEST_SUCCEED_FINALIZED",
       "consistent open=0 confirmed=1 reversed=0",
       "card 603799***7893 opening=5000000 balance=4875000 held=0 available=4875000",
       1},
      // A 7-digit payment identifier beginning with 12 is a bill of 12 000 rials.
      {"bill payment of 12 000 rials",
       kDemo,
       steps({{"Choose a service", "6"}, {"Bill ID", "912345610E"}, {"Payment ID", "1200065E"}}),
       {"Bill payment", "\"text\":\"12,000 Rial\""},
       {"Bill[\\s\\S]*1200065[\\s\\S]*12,000"},
       "bill payment +12000 .* 00 TS_REQUEST_SUCCEED_FINALIZED",
       "consistent open=0 confirmed=1 reversed=0",
       "card 603799***7893 opening=5000000 balance=4988000 held=0 available=4988000",
       1},
      {"bill payment, expired card",
       kExpired,
       steps({{"Choose a service", "6"}, {"Bill ID", "712345624E"}, {"Payment ID", "12530264E"}}, "2222E"),
       {"Bill payment", "Expired card"},
       {"Bill[\\s\\S]*Expired card"},
       "bill payment +125000 .* 54 TS_REQUEST_FAILED_FINALIZED",
       "consistent open=0 confirmed=0 reversed=0",
       "card 627412***7899 opening=1000000 balance=1000000 held=0 available=1000000",
       0},
      {"top-up",
       kDemo,
       steps({{"Choose a service", "4"}, {"Direct top-up", "1"}, {"MCI", "1"}, {"20,000", "1"},
              {"Mobile number", "09121234567E"}, {"Confirm top-up", "E"}}),
       {"09121234567", "\"text\":\"20,000 Rial\""},
       {"Direct top-up MCI - Customer copy[\\s\\S]*0912\\*\\*\\*4567[\\s\\S]*20,000"},
       "top-up +20000 .* 00 TS_REQUEST_SUCCEED_FINALIZED",
       "consistent open=0 confirmed=1 reversed=0",
       "card 603799***7893 opening=5000000 balance=4980000 held=0 available=4980000",
       1},
      {"top-up, wrong PIN",
       kDemo,
       steps({{"Choose a service", "4"}, {"Direct top-up", "1"}, {"Irancell", "2"}, {"20,000", "3"},
              {"Mobile number", "09351234567E"}, {"Confirm top-up", "E"}},
             "9999E"),
       {"09351234567", "Wrong PIN"},
       {"Direct top-up Irancell - Customer copy[\\s\\S]*Wrong PIN +55"},
       "top-up +100000 .* 55 TS_REQUEST_FAILED_FINALIZED",
       "consistent open=0 confirmed=0 reversed=0",
       "card 603799***7893 opening=5000000 balance=5000000 held=0 available=5000000",
       0},
      // A voucher's receipt (its PIN) prints at once: the result screen does not wait.
      {"charge voucher",
       kDemo,
       steps({{"Choose a service", "4"}, {"Charge voucher", "2"}, {"Irancell", "2"}, {"20,000", "2"}}),
       {},
       {"Charge voucher[\\s\\S]*50,000"},
       "voucher +50000 .* 00 TS_REQUEST_SUCCEED_FINALIZED",
       "consistent open=0 confirmed=1 reversed=0",
       "card 603799***7893 opening=5000000 balance=4950000 held=0 available=4950000",
       1},
      {"charge voucher over the balance",
       kSmallBalance,
       steps({{"Choose a service", "4"}, {"Charge voucher", "2"}, {"RighTel", "3"}, {"500,000", "5"}}, "4321E"),
       {"Insufficient funds"},
       {"Insufficient funds"},
       "voucher +500000 .* 51 TS_REQUEST_FAILED_FINALIZED",
       "consistent open=0 confirmed=0 reversed=0",
       "card 621986***5673 opening=200000 balance=200000 held=0 available=200000",
       0},
  };
  return all;
}

// gtest prints a parameter through PrintTo, so failures name the row instead of dumping its
// fields.
void PrintTo(const Service& s, std::ostream* out) { *out << s.name; }

// Joins the fixture with the parameter interface so each Service row runs as its own test on a
// fresh terminal.
class EveryService : public CustomerServices, public ::testing::WithParamInterface<Service> {};

TEST_P(EveryService, FromSwipeToReceiptAndLedger) {
  const Service& s = GetParam();
  // walk must report an empty string; any other text stops this row before the later checks read a
  // half-finished service.
  ASSERT_EQ(walk(s.track2, s.steps), "");
  // Rows whose result screen does not wait (the voucher) skip straight to the idle check.
  if (!s.resultScreen.empty()) {
    // An empty string means no screen with the terminal line appeared within 20000 ms.
    std::string screen = keys.waitFor("Terminal: 12345678", 20000);
    ASSERT_FALSE(screen.empty()) << "no result screen: " << terminal.command("screen") << sim->log();
    // Each text is a regular expression, which is why the masked number is written with escaped
    // asterisks.
    for (const char* text : s.resultScreen) EXPECT_TRUE(std::regex_search(screen, std::regex(text))) << text << "\n" << screen;
    // Needed because SetUp made the customer copy wait for Enter; without the key the terminal
    // would stay on this screen and backToIdle would fail.
    keys.press("ENTER");   // the customer copy
  }
  ASSERT_TRUE(backToIdle()) << terminal.command("screen");
  std::vector<std::string> tickets = ticketTexts();
  // The lambda joins all printed tickets with separators for the failure message; gtest evaluates
  // the streamed message only when the assertion fails.
  ASSERT_EQ(tickets.size(), s.tickets.size()) << [&] {
    std::string all;
    for (const std::string& t : tickets) all += t + "\n----\n";
    return all;
  }();
  // The sizes were asserted equal just above, so s.tickets[i] is always in range and the tickets
  // are matched in print order.
  for (size_t i = 0; i < tickets.size(); ++i)
    EXPECT_TRUE(std::regex_search(tickets[i], std::regex(s.tickets[i]))) << s.tickets[i] << "\n" << tickets[i];
  std::string rows = storedRows();
  // An empty row string means the service stores nothing, so the dump must then report zero
  // transactions.
  if (s.row[0]) EXPECT_TRUE(std::regex_search(rows, std::regex(s.row))) << rows;
  else EXPECT_TRUE(contains(rows, "Transaction_T: 0 transactions")) << rows;
  EXPECT_EQ(sim->ledgerLine(), s.ledger) << sim->ledgerReport();
  // For kDemo's line this cuts "603799***7893", looks up the ledger line of that card and checks
  // it matches the expected line whole.
  EXPECT_TRUE(contains(cardLine(std::string(s.card).substr(5, 13)), s.card)) << sim->ledgerReport();
  // No row expects a reversal, so every one requires zero 0400 requests.
  EXPECT_EQ(sim->requests("0220").size(), static_cast<size_t>(s.advices)) << sim->log();
  EXPECT_TRUE(sim->requests("0400").empty()) << sim->log();
  // Neither the card number nor its track reaches the trace in clear.
  std::string pan = std::string(s.track2).substr(0, 16);
  EXPECT_FALSE(contains(trace(), pan));
  EXPECT_FALSE(contains(trace(), std::string(s.track2).substr(17)));
}

// The generator turns each row name into a gtest test name, which allows only letters, digits and
// underscores: "purchase with identifier, wrong PIN" becomes
// "purchase_with_identifier__wrong_PIN". Names must stay distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(Services, EveryService, ::testing::ValuesIn(services()),
                         [](const ::testing::TestParamInfo<Service>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A customer who gives up at any input goes back to the idle screen: nothing is sent, stored or
// printed, and the service ends with its result. Bad bill identifiers are refused the same way.
struct GivingUp {
  // Row names double as the SCOPED_TRACE label, so a failure says at which input the customer gave
  // up.
  const char* name;
  std::vector<Step> steps;   // the last one gives up
  // An empty string always passes the contains check, so it adds no requirement.
  const char* traced;        // what the trace says on the way out ("" nothing to add)
  // Compared as "customerMenu::result[<n>] join[0]": -2 for the rows that end at a PIN dialog or
  // the top-up confirmation, -1 for the others.
  int result;                // of the customer menu
};

const std::vector<GivingUp>& givingUp() {
  static const std::vector<GivingUp> all = {
      {"customer menu", {{"Choose a service", "C"}}, "", -1},
      {"purchase amount", {{"Choose a service", "1"}, {"Enter amount", "12C"}}, "", -1},
      {"purchase PIN", {{"Choose a service", "1"}, {"Enter amount", "120000E"}, {"Enter PIN", "12C"}}, "customerPinRefused::getPinDialog[-2]", -2},
      {"purchase-with-identifier amount", {{"Choose a service", "2"}, {"Enter amount", "C"}}, "", -1},
      {"payment identifier of a purchase",
       {{"Choose a service", "2"}, {"Enter amount", "150000E"}, {"Payment ID", "123C"}}, "", -1},
      {"purchase-with-identifier PIN",
       {{"Choose a service", "2"}, {"Enter amount", "150000E"}, {"Payment ID", "123E"}, {"Enter PIN", "C"}},
       "customerPinRefused::getPinDialog[-2]", -2},
      {"balance PIN", {{"Choose a service", "5"}, {"Enter PIN", "1C"}}, "customerPinRefused::getPinDialog[-2]", -2},
      {"bill identifier", {{"Choose a service", "6"}, {"Bill ID", "91C"}}, "", -1},
      {"payment identifier of a bill", {{"Choose a service", "6"}, {"Bill ID", "912345610E"}, {"Payment ID", "C"}}, "",
       -1},
      {"bill PIN",
       {{"Choose a service", "6"}, {"Bill ID", "912345610E"}, {"Payment ID", "12530260E"}, {"Enter PIN", "C"}},
       "customerPinRefused::getPinDialog[-2]", -2},
      // The dialog takes 5 digits; the bill check wants at least 6.
      {"5-digit bill identifier", {{"Choose a service", "6"}, {"Bill ID", "12327E"}, {"Payment ID", "1234559E"}},
       "getBillInfo::identifiers of 5 and 7 characters refused", -1},
      {"bill check digit", {{"Choose a service", "6"}, {"Bill ID", "912345611E"}, {"Payment ID", "12530260E"}},
       "getBillInfo::check digits bill[0]", -1},
      {"mobile charge kind", {{"Choose a service", "4"}, {"Direct top-up", "C"}}, "", -1},
      {"top-up operator", {{"Choose a service", "4"}, {"Direct top-up", "1"}, {"MCI", "C"}}, "", -1},
      {"top-up amount", {{"Choose a service", "4"}, {"Direct top-up", "1"}, {"MCI", "1"}, {"20,000", "C"}}, "", -1},
      {"top-up phone number",
       {{"Choose a service", "4"}, {"Direct top-up", "1"}, {"MCI", "1"}, {"20,000", "1"}, {"Mobile number", "0912C"}},
       "", -1},
      {"top-up confirmation",
       {{"Choose a service", "4"}, {"Direct top-up", "1"}, {"MCI", "1"}, {"20,000", "1"},
        {"Mobile number", "09121234567E"}, {"Confirm top-up", "C"}},
       "", -2},
      {"top-up PIN",
       {{"Choose a service", "4"}, {"Direct top-up", "1"}, {"MCI", "1"}, {"20,000", "1"},
        {"Mobile number", "09121234567E"}, {"Confirm top-up", "E"}, {"Enter PIN", "C"}},
       "customerPinRefused::getPinDialog[-2]", -2},
      {"voucher operator", {{"Choose a service", "4"}, {"Charge voucher", "2"}, {"Irancell", "C"}}, "", -1},
      {"voucher amount", {{"Choose a service", "4"}, {"Charge voucher", "2"}, {"Irancell", "2"}, {"20,000", "C"}}, "",
       -1},
      {"voucher PIN",
       {{"Choose a service", "4"}, {"Charge voucher", "2"}, {"Irancell", "2"}, {"20,000", "2"}, {"Enter PIN", "C"}},
       "customerPinRefused::getPinDialog[-2]", -2},
      {"subsidy menu", {{"Choose a service", "3"}, {"Bread", "C"}}, "", -1},
      {"bread menu", {{"Choose a service", "3"}, {"Bread", "2"}, {"Barbari", "C"}}, "subsidyBreadPurchase::choice[-1]", -1},
      {"bread count", {{"Choose a service", "3"}, {"Bread", "2"}, {"Barbari", "1"}, {"^Barbari", "C"}}, "",
       -1},
  };
  return all;
}

// All rows run in one fixture one after another, so the checks after the loop cover every row
// together.
TEST_F(CustomerServices, GivingUpAtEachInputLeavesNothingBehind) {
  for (const GivingUp& g : givingUp()) {
    SCOPED_TRACE(g.name);
    // Steps from the second on; the first step's screen is awaited by its message number rather
    // than its screen text.
    std::vector<Step> after(g.steps.begin() + 1, g.steps.end());
    // The trace length before the swipe marks where this row's lines begin, so earlier rows cannot
    // satisfy its checks.
    size_t traceFrom = trace().size();
    terminal.command(std::string("swipe ") + kDemo);
    ASSERT_FALSE(keys.waitFor(uiText(36)).empty()) << terminal.command("screen");
    // Keys are pressed one character at a time, e.g. "12C" presses '1', '2' and then 'C'.
    for (const char* k = g.steps[0].keys; *k; ++k) press(*k);
    for (const Step& s : after) {
      ASSERT_FALSE(keys.waitFor(s.screen).empty()) << s.screen << ": " << terminal.command("screen");
      for (const char* k = s.keys; *k; ++k) press(*k);
    }
    ASSERT_TRUE(backToIdle()) << terminal.command("screen");
    // Waiting for the result line first makes sure it is already in the trace slice taken next.
    ASSERT_TRUE(traced("customerMenu::result[", 5000));
    std::string since = trace().substr(traceFrom);
    EXPECT_TRUE(contains(since, g.traced)) << since;
    EXPECT_TRUE(contains(since, "customerMenu::result[" + std::to_string(g.result) + "] join[0]")) << since;
  }
  // Nothing may have been sent, stored or printed by any of the rows.
  EXPECT_TRUE(sim->requests("0200").empty()) << sim->log();
  EXPECT_TRUE(contains(storedRows(), "Transaction_T: 0 transactions")) << storedRows();
  EXPECT_TRUE(ticketTexts().empty());
  EXPECT_EQ(sim->ledgerLine(), "consistent open=0 confirmed=0 reversed=0");
}

// The bread subsidy takes an item and a count and ends there: nothing goes to the host.
TEST_F(CustomerServices, BreadSubsidySendsNothing) {
  // Built without steps(), so no PIN step is appended: the subsidy ends at the count.
  ASSERT_EQ(walk(kDemo, {{"Choose a service", "3"}, {"Bread", "2"}, {"Barbari", "1"}, {"^Barbari", "2E"}}),
            "");
  ASSERT_TRUE(backToIdle());
  // A result of 0 without any request shows the service ended normally rather than by giving up.
  EXPECT_TRUE(traced("customerMenu::result[0] join[0]"));
  EXPECT_TRUE(sim->requests("0200").empty()) << sim->log();
  EXPECT_TRUE(contains(storedRows(), "Transaction_T: 0 transactions"));
  EXPECT_TRUE(ticketTexts().empty());
}

// 10 000 rials is never offered; 500 000 only by the third operator.
TEST_F(CustomerServices, ChargeAmountsByOperator) {
  // kind picks direct top-up (1) or charge voucher (2); op picks the operator; fiveHundred says
  // whether 500,000 must be offered.
  struct Case { const char* kind; const char* op; bool fiveHundred; };
  const Case cases[] = {{"1", "1", false}, {"1", "2", false}, {"1", "3", true},
                        {"2", "1", false}, {"2", "2", false}, {"2", "3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("kind ") + c.kind + " operator " + c.op);
    // The operator menu is awaited by its "RighTel" entry, whichever operator is then chosen.
    ASSERT_EQ(walk(kDemo, {{"Choose a service", "4"}, {"Direct top-up", c.kind}, {"RighTel", c.op}}), "");
    // Every amount menu lists 200,000, so waiting for it waits for the amount menu itself.
    std::string menu = keys.waitFor("200,000");
    ASSERT_FALSE(menu.empty()) << terminal.command("screen");
    for (const char* amount : {"20,000", "50,000", "100,000", "200,000"}) EXPECT_TRUE(contains(menu, amount)) << menu;
    EXPECT_EQ(contains(menu, "500,000"), c.fiveHundred) << menu;
    EXPECT_FALSE(contains(menu, " 10,000")) << menu;
    // Cancel from the amount menu, then the idle check, so the next case starts from the idle
    // screen.
    press('C');
    ASSERT_TRUE(backToIdle());
  }
}

// An answer without a response code: the customer is told, a reversal notice is printed and the
// reversal leaves at once; the host releases the money.
TEST_F(CustomerServices, AnswerWithoutResponseCodeIsReversedAtOnce) {
  ASSERT_EQ(walk(kDemo, steps({{"Choose a service", "1"}, {"Enter amount", "100805E"}})), "");
  // The host took the reversal: the screen says what the reversal notice says, not that the
  // connection failed.
  const std::string told = keys.waitFor(uiText(141), 20000);
  EXPECT_TRUE(contains(told, uiText(215))) << terminal.command("screen");
  EXPECT_FALSE(contains(told, uiText(17))) << told;
  ASSERT_TRUE(backToIdle());
  EXPECT_TRUE(traced("customerMenu::result[-2500] join[0]")) << trace();
  std::vector<std::string> tickets = ticketTexts();
  // Only the reversal notice is printed; no customer or merchant copy.
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_TRUE(contains(tickets[0], "refunded to your account")) << tickets[0];
  EXPECT_TRUE(std::regex_search(storedRows(), std::regex("purchase +100805 .* TS_REQUEST_REVERSE_FINALIZED")))
      << storedRows();
  // Exactly one reversal: it left at once and was taken the first time.
  EXPECT_EQ(sim->requests("0400").size(), 1u) << sim->log();
  EXPECT_EQ(sim->ledgerLine(), "consistent open=0 confirmed=0 reversed=1");
  EXPECT_TRUE(contains(cardLine("603799***7893"), "balance=5000000 held=0 available=5000000"));
}

// No answer at all, and the host busy (80) for the first two reversals: the row stays due through
// the service and the next customer's terminal check, which turns the customer away (a new row
// would bury the owed one), and the third attempt settles it and lets the customer in.
TEST_F(CustomerServices, LostAnswerIsReversedUntilTheHostTakesIt) {
  ASSERT_EQ(walk(kDemo, steps({{"Choose a service", "1"}, {"Enter amount", "100801E"}})), "");
  ASSERT_TRUE(backToIdle());
  EXPECT_TRUE(traced("customerMenu::result[-4400] join[0]")) << trace();
  ASSERT_EQ(ticketTexts().size(), 1u);
  EXPECT_TRUE(contains(ticketTexts()[0], "refunded to your account")) << ticketTexts()[0];
  EXPECT_TRUE(std::regex_search(storedRows(), std::regex("purchase +100801 .* TS_REQUEST_REVERSE_PRINT_72H")))
      << storedRows();
  // The host still holds the purchase as open, since no reversal has been taken yet.
  EXPECT_EQ(sim->ledgerLine(), "consistent open=1 confirmed=0 reversed=0");
  EXPECT_TRUE(contains(terminal.readFile("mtd0/res/setting.ini"), "IncompleteTransaction=2"));

  // One reversal already left during the service, so at attempt k the acquirer has seen k in all:
  // at 2 the host is busy again, at 3 it takes it.
  for (int attempt = 2; attempt <= 3; ++attempt) {
    SCOPED_TRACE("reversal attempt " + std::to_string(attempt));
    terminal.command(std::string("swipe ") + kDemo);
    // On attempt 2 the terminal check turns the customer away, so no menu opens and only the trace
    // shows the row left due.
    if (attempt == 2) {
      EXPECT_TRUE(traced("isPOSstateOK: recovery[80] left the last row due", 20000)) << trace();
    } else {
      // On attempt 3 the reversal is settled, the menu opens and Cancel closes it.
      ASSERT_FALSE(keys.waitFor(uiText(36), 20000).empty()) << terminal.command("screen");
      press('C');
    }
    ASSERT_TRUE(backToIdle());
    EXPECT_EQ(sim->requests("0400").size(), static_cast<size_t>(attempt)) << sim->log();
  }
  EXPECT_TRUE(std::regex_search(storedRows(), std::regex("purchase +100801 .* TS_REQUEST_REVERSE_FINALIZED")))
      << storedRows();
  EXPECT_EQ(sim->ledgerLine(), "consistent open=0 confirmed=0 reversed=1");
  EXPECT_TRUE(contains(cardLine("603799***7893"), "balance=5000000 held=0 available=5000000"));
  EXPECT_TRUE(contains(terminal.readFile("mtd0/res/setting.ini"), "IncompleteTransaction=0"));
  // Retrying the reversal prints nothing more.
  EXPECT_EQ(ticketTexts().size(), 1u) << "one reversal notice only";
}

}  // namespace
