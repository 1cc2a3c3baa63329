// The printer check before a ticket: the out-of-paper dialogue, the wait for paper (45 s of
// terminal time; the tests run 100 times faster) and the receipt's one retry.
#include <chrono>
#include <string>
#include <thread>

#include "display/screen.h"
#include "print_fixture.h"

namespace {

using namespace printtest;

std::vector<in::Event> keys(const std::string& k) {
  std::vector<in::Event> out;
  for (char c : k) out.push_back(in::Event::key(c == 'E' ? SDK_KEY_ENTER : c == 'C' ? SDK_KEY_ESC : c));
  return out;
}

// Puts paper back after realMs of real time (at the tests' scale, 100 ms is 10 s of terminal time).
class Refill {
 public:
  explicit Refill(int realMs)
      : thread_([realMs] {
          std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
          termsdk::setDeviceValue("PRINTER", "Paper", "1");
        }) {}
  ~Refill() { thread_.join(); }

 private:
  std::thread thread_;
};

bool screenShows(const std::string& text) {
  for (const auto& item : termsdk::display::model().items)
    if (item.text == text) return true;
  return false;
}

TEST_F(PrintTest, OutOfPaperDialogue) {
  const struct {
    const char* name;
    const char* keys;
    int refillAfterRealMs;  // < 0: never
    int expected;
  } cases[] = {
      {"cancel at the prompt", "C", -1, 1},
      {"no key at the prompt", "", -1, 2},
      {"paper loaded within 45 s of Enter", "E", 100, 0},
      {"no paper within 45 s of Enter", "E", -1, 2},
      {"a key while waiting for paper", "E5", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    termsdk::setDeviceValue("PRINTER", "Paper", "0");
    in::setScript(keys(c.keys));
    int result;
    {
      std::unique_ptr<Refill> refill(c.refillAfterRealMs >= 0 ? new Refill(c.refillAfterRealMs) : nullptr);
      result = isPrinterOk();
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_TRUE(screenShows(message(84)));
    in::clearAll();
  }
  termsdk::setDeviceValue("PRINTER", "Paper", "1");
  EXPECT_EQ(isPrinterOk(), 0);
}

TransactionRecord approvedPurchase() {
  TransactionRecord t{};
  setField(t.ProcessCode, "000000");
  setField(t.PAN, "6219861234565678");
  setField(t.Price, "000000500000");
  setField(t.StanNo, "000001");
  setField(t.DateTime, "20240315093015");
  setField(t.ResponseCode, "00");
  return t;
}

TEST_F(PrintTest, ReceiptOutOfPaperCancelledTwicePrintsNothing) {
  termsdk::setDeviceValue("PRINTER", "Paper", "0");
  in::setScript(keys("CC"));  // the layout's check, then the dispatcher's retry check
  const int before = newestTicket();
  const TransactionRecord t = approvedPurchase();
  EXPECT_EQ(printTransactionTicket(&t, 4, PRINT_COPY_CUSTOMER), -1);
  EXPECT_EQ(newestTicket(), before);
  EXPECT_EQ(in::scriptLeft(), 0u);
  in::setScript(keys("C"));
  EXPECT_EQ(printReverseTicket(&t), -1);
  EXPECT_EQ(newestTicket(), before);
}

TEST_F(PrintTest, ReceiptPrintsOnceWhenPaperComesBackAtTheRetry) {
  termsdk::setDeviceValue("PRINTER", "Paper", "0");
  in::setScript(keys("CE"));  // cancel the first prompt, load paper at the retry's
  const int before = newestTicket();
  const TransactionRecord t = approvedPurchase();
  int result;
  {
    Refill refill(100);
    result = printTransactionTicket(&t, 4, PRINT_COPY_CUSTOMER);
  }
  EXPECT_EQ(result, SDK_OK);
  EXPECT_EQ(newestTicket(), before + 1);
  const auto lines = transcript(newestTicket());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], message(3) + " - " + message(127));
  EXPECT_TRUE(lineMatches(lines[3], pair(message(133) + " " + message(241), fa("621986***5678")))) << lines[3];
}

}  // namespace
