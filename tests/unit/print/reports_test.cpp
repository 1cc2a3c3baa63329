// The reports over a real transaction database seeded with approved, declined, reversed, balance
// and unknown rows, read back from the printed transcripts; and the reprint of a stored row.
#include <cstdint>
#include <string>
#include <vector>

#include "print/reports.h"
#include "core/ui_message_ids.h"
#include "print_fixture.h"
#include "storage/database.h"

namespace {

using namespace printtest;

// The range covers one whole day, so every seeded row falls inside it.
constexpr const char* kFrom = "20240315000000";
constexpr const char* kTo = "20240315235959";
// Passed to the report printer, which prints this message as the report's title.
constexpr int kDaily = 108;

// One seeded row. The counted flag says whether the comprehensive report must list the row, which
// the test checks by searching for its trace number followed by a dash.
struct Seed {
  const char* processCode;
  int status;
  const char* code;
  const char* price;
  const char* stan;
  bool counted;
};

// Two purchases whose sum passes 2^32 rials; a row of each way a transaction can fail to count.
const Seed kDay[] = {
    {"000000", 100, "00", "002000000000", "000101", true},
    {"000000", 100, "00", "002500000000", "000102", true},
    {"000000", 101, "51", "000000001000", "000103", false},   // declined
    {"000000", 110, "", "000000007000", "000104", false},     // reversed, no answer
    {"000000", 40, "00", "000000009000", "000105", false},    // approved but reversed: not stored in time
    {"000000", 31, "00", "000000011000", "000106", false},    // approved, advice still owed
    {"170000", 100, "00", "000000300000", "000107", true},
    {"190000", 100, "00", "000000200000", "000108", true},
    {"180000", 100, "00", "000000100000", "000109", true},
    {"310000", 100, "00", "", "000110", true},                // balance: listed, not summed
    {"200000", 100, "00", "000000005000", "000111", true},    // unknown code: listed, not summed
    {"000000", 100, "00", "0000000x0000", "000112", true},    // a damaged amount counts, adds nothing
    {"170000", 100, "0", "000000000050", "000113", true},     // a one-digit approval code
};

TransactionRecord row(const Seed& s) {
  TransactionRecord t{};
  setField(t.ProcessCode, s.processCode);
  setField(t.PAN, "603799******5678");
  setField(t.Price, s.price);
  setField(t.StanNo, s.stan);
  // Builds the reference number from the trace number, so every seeded row gets its own.
  const std::string rrn = std::string("401234") + s.stan;
  setField(t.RRN, rrn.c_str());
  setField(t.DateTime, "20240315093015");
  setField(t.ResponseCode, s.code);
  setField(t.BillId, "1234567890");
  setField(t.PaymentId, "55500");
  setField(t.CellphonNumber, "09121234567");
  setField(t.companyName, "MCI");
  t.Status = s.status;
  return t;
}

// Requires the expected lines to appear in this order, with any other lines allowed between them.
// Each search resumes after the previous match, so a repeated expectation needs a second matching
// line. On failure it names the first expectation it could not find.
bool inOrder(const std::vector<std::string>& lines, const std::vector<Expect>& expected, std::string* missing) {
  size_t at = 0;
  for (const Expect& e : expected) {
    while (at < lines.size() && !lineMatches(lines[at], e)) ++at;
    if (at == lines.size()) {
      *missing = e.label + " ... " + e.value;
      return false;
    }
    ++at;
  }
  return true;
}

bool hasLineWith(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class ReportsTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    // Every test starts with database 1 loaded. A failed load stops the test before any seeding.
    ASSERT_EQ(loadDb(1), SDK_DB_OK);
  }
  void seed(const std::vector<Seed>& seeds) {
    for (const Seed& s : seeds) {
      // insertTransaction stores currentTransaction, so the row must be placed there before the
      // call.
      currentTransaction = row(s);
      ASSERT_EQ(insertTransaction(), SDK_DB_OK) << s.stan;
    }
  }
  // Prints the report of that kind over the seeded day and returns its transcript.
  std::vector<std::string> report(int kind) {
    ReportOfRange content;
    // The range must yield content before any report is printed from it.
    EXPECT_GT(readReportOfRange(kFrom, kTo, &content), 0);
    const int before = newestTicket();
    // The report must print and add a ticket, and the newest ticket is then read back as the
    // report.
    EXPECT_EQ(printReportOfKind(kind, kDaily, kFrom, kTo, content), 0);
    EXPECT_GT(newestTicket(), before);
    return transcript(newestTicket());
  }
  std::vector<Expect> totals(const std::vector<std::string>& values) {
    // Eight labels, each paired in order with one value. After them come a rule, the overall count
    // (message 11) and the overall sum (message 198).
    const int labels[] = {149, 150, 151, 152, 153, 154, 281, 282};
    std::vector<Expect> out;
    for (int i = 0; i < 8; ++i) out.push_back(pair(message(labels[i]), values[i]));
    out.push_back(dashes());
    out.push_back(pair(message(11), values[8]));
    out.push_back(pair(message(198), values[9]));
    return out;
  }
};

// Purchases 000101, 000102 and the damaged 000112 give a count of 3 and a sum of 2,000,000,000 +
// 2,500,000,000 = 4,500,000,000, which is past 4,294,967,295. Bills are 300,000 + 50. One voucher
// and one top-up follow. Together that is 3+2+1+1 = 7 rows summing to 4,500,600,050.
const std::vector<std::string> kDayTotals = {"3", "4,500,000,000", "2", "300,050", "1", "200,000", "1", "100,000",
                                             "7", "4,500,600,050"};

TEST_F(ReportsTest, SummaryCountsOnlyFinishedApprovedRowsWithSumsAbove32Bits) {
  useLanguage(LANGUAGE_ENGLISH);
  seed({std::begin(kDay), std::end(kDay)});
  const std::vector<std::string> lines = report(REPORT_SUMMARY_MESSAGE);
  // The title, the two range bounds in short form and a heading come before the totals.
  std::vector<Expect> expected = {text(message(kDaily)), pair(message(112), "24/03/15-00:00:00"),
                                  pair(message(114), "24/03/15-23:59:59"), text(message(117))};
  for (const Expect& e : totals(kDayTotals)) expected.push_back(e);
  expected.push_back(text("[image printLogoEn.bmp]"));
  std::string missing;
  EXPECT_TRUE(inOrder(lines, expected, &missing)) << missing;
  // The first purchase's trace number must not appear, which shows that the summary lists no
  // entries.
  EXPECT_FALSE(hasLineWith(lines, "000101")) << "a summary lists no entries";
}

TEST_F(ReportsTest, PersianSummaryTotalsInPersianDigits) {
  seed({std::begin(kDay), std::end(kDay)});
  const std::vector<std::string> lines = report(REPORT_SUMMARY_MESSAGE);
  std::vector<std::string> persian;
  for (const std::string& v : kDayTotals) persian.push_back(fa(v));
  std::string missing;
  EXPECT_TRUE(inOrder(lines, totals(persian), &missing)) << missing;
}

TEST_F(ReportsTest, ADayOfOnlyBalanceInquiriesSumsToZero) {
  useLanguage(LANGUAGE_ENGLISH);
  // Balance rows have empty amounts and belong to no summed family, so every count and sum is 0.
  seed({{"310000", 100, "00", "", "000201", true}, {"310000", 100, "00", "", "000202", true}});
  std::string missing;
  EXPECT_TRUE(inOrder(report(REPORT_SUMMARY_MESSAGE), totals(std::vector<std::string>(10, "0")), &missing)) << missing;
}

TEST_F(ReportsTest, ComprehensiveListsEachCountedRowUnderItsOwnLabelThenTotals) {
  useLanguage(LANGUAGE_ENGLISH);
  seed({std::begin(kDay), std::end(kDay)});
  const std::vector<std::string> lines = report(REPORT_COMPREHENSIVE_MESSAGE);
  for (const Seed& s : kDay)
    EXPECT_EQ(hasLineWith(lines, std::string(s.stan) + "-"), s.counted) << "row " << s.stan;
  const std::string rial = " " + message(5);
  std::string missing;
  // In the order stored: each family's label, the unknown code under the plain amount label, not
  // the balance's before it.
  EXPECT_TRUE(inOrder(lines,
                      {text(message(148)), pair(message(3), "2,000,000,000" + rial), pair(message(3), "2,500,000,000" + rial),
                       pair(message(267), "1234567890-55500"), pair(message(34), "300,000" + rial),
                       pair(message(135), "1234567890"), pair(message(78), "200,000" + rial),
                       pair("MCI", "0912***4567"), pair(message(74), "100,000" + rial), pair(message(2), "0" + rial),
                       pair(message(0), "5,000" + rial), pair(message(3), "0" + rial), pair(message(34), "50" + rial),
                       pair(message(11), "7")},
                      &missing))
      << missing;
  EXPECT_FALSE(hasLineWith(lines, message(136))) << "a report never shows a voucher PIN";
}

TEST_F(ReportsTest, DetailListsEntriesWithoutTotals) {
  useLanguage(LANGUAGE_ENGLISH);
  seed({std::begin(kDay), std::end(kDay)});
  const std::vector<std::string> lines = report(REPORT_DETAIL_MESSAGE);
  EXPECT_TRUE(hasLineWith(lines, "000101-"));
  EXPECT_FALSE(hasLineWith(lines, message(198)));
  ASSERT_GE(lines.size(), 2u);
  // The logo is the second-to-last line and no overall-sum label appears, so the detail report
  // ends without totals.
  EXPECT_EQ(lines[lines.size() - 2], "[image printLogoEn.bmp]");
}

// Every status a row can hold, with an approving, a declining and an empty code, in both
// languages: the approval is printed exactly while it stands (a row at 31 is a sale whose advice
// is still owed), the reversal notice for a row reversed or owing a reversal, the failure line
// (with the code's own line when there is one) for the rest.
TEST_F(ReportsTest, ReprintPrintsWhatHappenedToTheMoney) {
  enum Printed { Approval, ReversalNotice, Failure };
  const int kStatuses[] = {0, 1, 11, 12, 3, 4, 30, 31, 35, 36, 40, 100, 101, 103, 110};
  const char* const kCodes[] = {"00", "51", ""};
  const auto expected = [](int status, const std::string& code) {
    // Only these four statuses keep an approval, and only with code 00 is the amount printed.
    const bool approvalStands = status == 30 || status == 31 || status == 100 || status == 103;
    if (code == "00" && approvalStands) return Approval;
    // Status 3 counts as a reversal only when the answer code is empty. With 00 or 51 it prints
    // the failure line instead.
    const bool reversal = status == 11 || status == 12 || status == 4 || status == 40 || status == 110 ||
                          (status == 3 && code.empty());
    return reversal ? ReversalNotice : Failure;
  };
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_PERSIAN}) {
    useLanguage(language);
    const bool english = language == LANGUAGE_ENGLISH;
    const std::string amount = (english ? std::string("1,500,000") : fa("1,500,000")) + " " + message(5);
    for (int status : kStatuses) {
      for (const char* code : kCodes) {
        SCOPED_TRACE((english ? "en " : "fa ") + std::to_string(status) + "/" + code);
        // The database is reloaded for each case, so the single row with trace 000777 is the only
        // one the lookup can find.
        ASSERT_EQ(loadDb(1), SDK_DB_OK);
        seed({{"000000", status, code, "000001500000", "000777", false}});
        ASSERT_EQ(findTransactionByStan("777", 3), SDK_DB_OK);
        // Copies the record the lookup filled into currentTransaction and passes the copy to the
        // reprint.
        const TransactionRecord found = currentTransaction;
        const int before = newestTicket();
        EXPECT_GE(reprintTransaction(&found), 0);
        ASSERT_GT(newestTicket(), before);
        const std::vector<std::string> lines = transcript(newestTicket());
        const Printed printed = expected(status, code);
        EXPECT_EQ(hasLineWith(lines, amount), printed == Approval);
        EXPECT_EQ(hasLineWith(lines, message(141)), printed == ReversalNotice);
        // Either the general failure text or the decline code counts as a failure line. An
        // approval must show neither.
        const bool failureLine = hasLineWith(lines, message(UI_MSG_TRANSACTION_UNSUCCESSFUL)) ||
                                 hasLineWith(lines, english ? "51" : fa("51"));
        EXPECT_EQ(failureLine, printed != Approval);
        if (printed == Failure && std::string(code) == "51") {
          EXPECT_TRUE(hasLineWith(lines, english ? "51" : fa("51"))) << "the decline's own code";
        }
      }
    }
  }
}

TEST_F(ReportsTest, NoPrinterNoReport) {
  // With the printer's paper value set to 0 and only an ESC key scripted, the summary returns -1
  // and writes no ticket.
  termsdk::setDeviceValue("PRINTER", "Paper", "0");
  in::setScript(std::vector<in::Event>{in::Event::key(SDK_KEY_ESC)});
  const int before = newestTicket();
  EXPECT_EQ(printTransactionsSummary(kDaily, kFrom, kTo, ReportOfRange{}), -1);
  EXPECT_EQ(newestTicket(), before);
}

}  // namespace
