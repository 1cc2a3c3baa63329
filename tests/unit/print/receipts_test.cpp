// Every receipt layout and the reversal notice, read back from the printed ticket's transcript
// line by line, in Persian and in English.
#include <string>
#include <vector>

#include "core/version.h"
#include "print_fixture.h"

namespace {

using namespace printtest;

// Builds the approved purchase that every test starts from: code 00, amount 000001500000 (printed
// as 1,500,000) and trace 000123. Each case copies it and changes one field.
TransactionRecord purchase() {
  TransactionRecord t{};
  setField(t.ProcessCode, "000000");
  setField(t.PAN, "6037991234565678");  // 603799: Bank Melli (message 229)
  setField(t.Price, "000001500000");
  setField(t.StanNo, "000123");
  setField(t.RRN, "401234567890");
  setField(t.DateTime, "20240315093015");
  setField(t.ResponseCode, "00");
  return t;
}

// Prints and returns the new ticket's number (0 when nothing was printed).
int print(const TransactionRecord& t, int kind, int copy, int* result = nullptr) {
  // Reads the newest ticket number before and after printing. If the number has not changed, no
  // ticket was written, so the helper returns 0 instead of an older ticket's number. The result
  // pointer may be null.
  const int before = newestTicket();
  int r = printTransactionTicket(&t, kind, copy);
  if (result) *result = r;
  const int after = newestTicket();
  return after == before ? 0 : after;
}

// The lines every Persian receipt of the record above closes with.
std::vector<Expect> persianEnd() {
  // The four closing lines are the version pair, a dashed rule, the Persian logo image, and the
  // merchant name with its phone. English receipts close with printLogoEn.bmp instead.
  return {pair(fa("G3A1234567"), fa(appVersionId)), dashes(), text("[image printLogo.bmp]"),
          pair("فروشگاه نمونه", fa("02188776655"))};
}

std::vector<Expect> persianIdentity(const std::string& bank) {
  // These are the three lines after the header. The bank text is appended to the card label
  // exactly as given, so callers pass it with its leading blank. The card prints with its middle
  // digits replaced by three asterisks.
  return {pair(fa("1402/12/25"), fa("09:30:15")),
          pair(message(39) + "-" + message(33), fa("12345678") + "-" + fa("87654321")),
          pair(message(133) + bank, fa("603799***5678"))};
}

std::vector<Expect> concat(std::vector<std::vector<Expect>> parts) {
  // Flattens the parts in the order given, so the expected transcript reads top to bottom the way
  // the receipt does.
  std::vector<Expect> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(PrintTest, PersianPurchaseCustomerCopyReadsLineByLine) {
  int result = 0;
  // The SDK result is captured as well, so the test shows the print call reported success and not
  // only that a ticket appeared.
  int id = print(purchase(), 4, PRINT_COPY_CUSTOMER, &result);
  ASSERT_GT(id, 0);
  EXPECT_EQ(result, SDK_OK);
  // Compares the whole transcript in order. After the identity lines come the reference-and-trace
  // pair, then the amount with its currency word, then the common ending.
  expectTranscript(id, concat({{text(message(3) + " - " + message(127))},
                               persianIdentity(" " + message(229)),
                               {pair(message(79) + "-" + message(12), fa("401234567890") + "-" + fa("000123")),
                                pair(message(0), fa("1,500,000") + " " + message(5))},
                               persianEnd()}));
}

TEST_F(PrintTest, EnglishPurchaseCustomerCopyReadsLineByLine) {
  useLanguage(LANGUAGE_ENGLISH);
  int id = print(purchase(), 4, PRINT_COPY_CUSTOMER);
  ASSERT_GT(id, 0);
  // English uses plain digits and the English logo. Its merchant-terminal value runs in the
  // opposite order from the Persian pair.
  expectTranscript(id, {text("Purchase - Customer copy"),
                        pair("2024/03/15", "09:30:15"),
                        pair("Merchant-Terminal", "87654321-12345678"),
                        pair("Card Bank Melli Iran", "603799***5678"),
                        pair("Trace no.-Reference no.", "000123-401234567890"),
                        pair("Amount", "1,500,000 Rial"),
                        pair("G3A1234567", appVersionId),
                        dashes(),
                        text("[image printLogoEn.bmp]"),
                        pair("Sample Store", "02188776655")});
}

// A logon gives only the Persian name: the English receipt printed no merchant at all. Its line is
// then laid out right to left, so the phone goes in reversed to read right.
TEST_F(PrintTest, EnglishReceiptWithoutAnEnglishNameCarriesThePersianOne) {
  useLanguage(LANGUAGE_ENGLISH);
  // Only the English name is emptied; the Persian name and the phone stay as the fixture set them.
  config.MerchantNameEn[0] = '\0';
  const int id = print(purchase(), 4, PRINT_COPY_CUSTOMER);
  ASSERT_GT(id, 0);
  const auto lines = transcript(id);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lineMatches(lines.back(), pair("فروشگاه نمونه", "55667788120"))) << lines.back();
}

TEST_F(PrintTest, PurchaseCopiesAndOutcomes) {
  useLanguage(LANGUAGE_ENGLISH);
  TransactionRecord declined = purchase();
  setField(declined.ResponseCode, "51");
  TransactionRecord discounted = purchase();
  setField(discounted.PriceWithDiscount, "000001350000");
  TransactionRecord blankDiscount = purchase();
  setField(blankDiscount.PriceWithDiscount, "   ");
  TransactionRecord withId = purchase();
  setField(withId.PurchaseId, "99887766");
  TransactionRecord unknownCard = purchase();
  setField(unknownCard.PAN, "1234561111112222");
  TransactionRecord noStan = purchase();
  setField(noStan.StanNo, "");
  TransactionRecord noCode = purchase();
  setField(noCode.ResponseCode, "");
  TransactionRecord oddCode = purchase();
  setField(oddCode.ResponseCode, "X0");
  TransactionRecord storedMasked = purchase();
  setField(storedMasked.PAN, "603799******5678");   // a finished row as the database keeps it
  // Set once for every case below. Only the unknown-card case looks at the terminal, which then
  // prints as eight zeros.
  config.TerminalNo[0] = '\0';
  char rc51[MESSAGE_TEXT_SIZE];
  // Fetches the decline text for code 51 through getRcMessage, so the expectation follows whatever
  // that table holds.
  getRcMessage(51, rc51);

  const struct {
    const char* name;
    TransactionRecord record;
    int kind, copy;
    std::vector<Expect> expected;  // lines 0.., compared as far as given; then the rest by index
    std::vector<std::pair<size_t, Expect>> at;
  } cases[] = {
      {"merchant copy keeps the receipt note", purchase(), 4, PRINT_COPY_MERCHANT,
       {text("Purchase - Merchant copy")},
       {{7, text("Please keep this receipt")}, {8, dashes()}}},
      {"reprint takes the purchase header and the duplicate word", purchase(), -1, PRINT_COPY_REPRINT,
       {text("Purchase - Duplicate")}, {{7, dashes()}}},
      {"declined: the code's text and the code, no amount", declined, 4, PRINT_COPY_CUSTOMER, {},
       {{5, pair(rc51, "51")}, {6, pair("G3A1234567", appVersionId)}}},
      {"declined merchant copy still carries the note", declined, 4, PRINT_COPY_MERCHANT, {},
       {{5, pair(rc51, "51")}, {7, text("Please keep this receipt")}}},
      {"discount pair: full price, then the discounted amount", discounted, 4, PRINT_COPY_CUSTOMER, {},
       {{5, pair("Before discount", "1,500,000 Rial")}, {6, pair("Amount", "1,350,000 Rial")}}},
      {"a blank discount prints the plain amount", blankDiscount, 4, PRINT_COPY_CUSTOMER, {},
       {{5, pair("Amount", "1,500,000 Rial")}, {6, pair("G3A1234567", appVersionId)}}},
      {"payment identifier line", withId, 4, PRINT_COPY_CUSTOMER, {},
       {{4, pair("Payment ID", "99887766")}, {5, pair("Trace no.-Reference no.", "000123-401234567890")}}},
      {"unknown issuer: card label alone, empty terminal as zeros", unknownCard, 4, PRINT_COPY_CUSTOMER, {},
       {{2, pair("Merchant-Terminal", "87654321-00000000")}, {3, pair("Card", "123456***2222")}}},
      {"no trace number: the label alone", noStan, 4, PRINT_COPY_CUSTOMER, {}, {{4, pair("Trace no.", "")}}},
      // Broke: a record without a response code printed as an approval.
      {"no response code: the failure line, no amount", noCode, 4, PRINT_COPY_CUSTOMER, {},
       {{5, pair("Transaction failed", "")}, {6, pair("G3A1234567", appVersionId)}}},
      {"a code that is no number: the failure line", oddCode, 4, PRINT_COPY_CUSTOMER, {},
       {{5, pair("Transaction failed", "")}, {6, pair("G3A1234567", appVersionId)}}},
      {"a reprint of a stored, masked row", storedMasked, -1, PRINT_COPY_REPRINT, {},
       {{3, pair("Card Bank Melli Iran", "603799***5678")}, {5, pair("Amount", "1,500,000 Rial")}}},
  };
  // Each case prints its own ticket. The leading lines are checked first, then the indexed lines,
  // then two rules that apply to every line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int id = print(c.record, c.kind, c.copy);
    ASSERT_GT(id, 0);
    const auto lines = transcript(id);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      ASSERT_LT(i, lines.size());
      EXPECT_TRUE(lineMatches(lines[i], c.expected[i])) << "line " << i << ": " << lines[i];
    }
    for (const auto& [index, e] : c.at) {
      ASSERT_LT(index, lines.size());
      EXPECT_TRUE(lineMatches(lines[index], e)) << "line " << index << ": " << lines[index];
    }
    for (const auto& line : lines) {
      // Only a merchant copy may carry the keep-this-receipt note.
      if (c.copy != PRINT_COPY_MERCHANT) {
        EXPECT_NE(line, "Please keep this receipt");
      }
      // A code whose second character is not 0, such as 51, must leave no Amount line anywhere. X0
      // has 0 in that place, so its missing amount is shown only through its indexed lines.
      if (c.record.ResponseCode[1] != '0') {
        EXPECT_EQ(line.find("Amount"), std::string::npos) << line;
      }
    }
  }
}

TEST_F(PrintTest, OtherLayoutsInEnglish) {
  useLanguage(LANGUAGE_ENGLISH);
  TransactionRecord balance = purchase();
  // Each record keeps the base purchase's fields and changes the process code. The kind passed to
  // the printer also differs per case.
  setField(balance.ProcessCode, "310000");
  setField(balance.Balance, "000025000000");
  setField(balance.BalanceAvailable, "000024000000");
  TransactionRecord bill = purchase();
  setField(bill.ProcessCode, "170000");
  setField(bill.BillId, "1234567890123");
  setField(bill.PaymentId, "45600123");
  setField(bill.companyName, "Water");
  TransactionRecord topup = purchase();
  setField(topup.ProcessCode, "180000");
  setField(topup.CellphonNumber, "09121234567");
  setField(topup.companyName, "MCI");

  const struct {
    const char* name;
    TransactionRecord record;
    int kind;
    std::vector<Expect> header;
    std::vector<Expect> result;  // the lines after the reference line
  } cases[] = {
      {"balance", balance, 3, {text("Balance inquiry-Fee 1,200 Rial")},
       {pair("Amount", "25,000,000 Rial"), pair("Available balance", "24,000,000 Rial")}},
      {"bill", bill, 5, {text("Bill Water - Customer copy")},
       {pair("Bill ID/Payment ID", "1234567890123-45600123"), pair("Amount", "1,500,000 Rial")}},
      {"top-up with a masked phone", topup, 7, {text("Direct top-up MCI - Customer copy")},
       {pair("MCI", "0912***4567"), pair("Amount", "1,500,000 Rial")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int id = print(c.record, c.kind, PRINT_COPY_CUSTOMER);
    ASSERT_GT(id, 0);
    const auto lines = transcript(id);
    // There are five lines before the result (header, date, merchant-terminal, card, reference)
    // and four after it (version, rule, logo, merchant). For example, balance with two result
    // lines expects 11 lines.
    ASSERT_EQ(lines.size(), 5 + c.result.size() + 4);
    EXPECT_TRUE(lineMatches(lines[0], c.header[0])) << lines[0];
    for (size_t i = 0; i < c.result.size(); ++i)
      EXPECT_TRUE(lineMatches(lines[5 + i], c.result[i])) << lines[5 + i];
  }
}

TEST_F(PrintTest, VoucherPinOnlyOnTheCustomerCopy) {
  // The voucher's serial and PIN travel in the bill and payment fields. Only the customer copy may
  // print the PIN.
  TransactionRecord voucher = purchase();
  setField(voucher.ProcessCode, "190000");
  setField(voucher.BillId, "7700112233");  // the voucher serial
  setField(voucher.PaymentId, "5566778899001122");  // the voucher PIN
  setField(voucher.companyName, "همراه اول");
  voucher.companyId = 9912;
  const struct {
    int kind, copy;
    bool pin;
    std::string header;
  } cases[] = {
      {6, PRINT_COPY_CUSTOMER, true, message(78) + " - " + message(127)},
      {6, PRINT_COPY_MERCHANT, false, message(78) + " - " + message(127)},
      {-1, PRINT_COPY_REPRINT, false, message(78) + " - " + message(129)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    int id = print(voucher, c.kind, c.copy);
    ASSERT_GT(id, 0);
    const auto lines = transcript(id);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], c.header);
    EXPECT_TRUE(lineMatches(lines[5], pair(message(135), fa("7700112233")))) << lines[5];
    if (c.pin) {
      EXPECT_TRUE(lineMatches(lines[6], pair(message(136), fa("5566778899001122")))) << lines[6];
      EXPECT_TRUE(lineMatches(lines[7], pair("همراه اول", message(268)))) << lines[7];
      EXPECT_TRUE(lineMatches(lines[8], pair(message(0), fa("1,500,000") + " " + message(5)))) << lines[8];
    } else {
      EXPECT_TRUE(lineMatches(lines[6], pair(message(0), fa("1,500,000") + " " + message(5)))) << lines[6];
      for (const auto& line : lines) EXPECT_EQ(line.find(fa("5566778899001122")), std::string::npos);
    }
  }
}

TEST_F(PrintTest, ProcessCodeWithoutLayoutPrintsNothing) {
  TransactionRecord t = purchase();
  setField(t.ProcessCode, "200000");
  // -9 is a sentinel, so the test can see that the call really overwrote the result with 0.
  int result = -9;
  // A process code that has no layout makes the call report 0 and write no ticket, so the helper
  // returns 0.
  EXPECT_EQ(print(t, 4, PRINT_COPY_CUSTOMER, &result), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(PrintTest, ReversalNoticeByKindAndLanguage) {
  TransactionRecord topup = purchase();
  setField(topup.ProcessCode, "180000");
  const struct {
    const char* name;
    int language;
    TransactionRecord record;
    std::vector<Expect> header;
    std::vector<int> notice;
  } cases[] = {
      {"purchase, Persian", LANGUAGE_PERSIAN, purchase(), {text("***" + message(3) + " - " + message(127) + "***")},
       {140, 141, 215}},
      {"top-up, Persian: the third line", LANGUAGE_PERSIAN, topup,
       {text("***" + message(74) + " - " + message(127) + "***")}, {138, 139, 214}},
      {"top-up, English: two lines", LANGUAGE_ENGLISH, topup, {text("***Direct top-up - Customer copy***")},
       {138, 139}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useLanguage(c.language);
    const int before = newestTicket();
    // The notice is printed straight from the record, with no kind or copy argument, and its
    // header is wrapped in asterisks.
    EXPECT_EQ(printReverseTicket(&c.record), 0);
    const int id = newestTicket();
    ASSERT_GT(id, before);
    const bool english = c.language == LANGUAGE_ENGLISH;
    std::vector<Expect> expected = c.header;
    expected.push_back(english ? pair("2024/03/15", "09:30:15") : pair(fa("1402/12/25"), fa("09:30:15")));
    expected.push_back(english ? pair("Merchant-Terminal", "87654321-12345678")
                               : pair(message(39) + "-" + message(33), fa("12345678") + "-" + fa("87654321")));
    // The card label and bank message are the same in both languages; only the card digits differ.
    expected.push_back(pair(message(133) + " " + message(229), english ? "603799***5678" : fa("603799***5678")));
    // Only the trace number is shown, with no reference number. It is followed by message 1 and
    // then the case's notice lines.
    expected.push_back(pair(message(79), english ? "000123" : fa("000123")));
    expected.push_back(text(message(1)));
    for (int m : c.notice) expected.push_back(text(message(m)));
    expected.push_back(pair(english ? "G3A1234567" : fa("G3A1234567"), english ? appVersionId : fa(appVersionId)));
    expected.push_back(dashes());
    expected.push_back(text(english ? "[image printLogoEn.bmp]" : "[image printLogo.bmp]"));
    expected.push_back(english ? pair("Sample Store", "02188776655") : pair("فروشگاه نمونه", fa("02188776655")));
    expectTranscript(id, expected);
  }
}

TEST_F(PrintTest, ReverseTicketKindsByProcessCode) {
  const struct {
    const char* code;
    int kind;
  } cases[] = {{"000000", 1}, {"170000", 4}, {"190000", 5}, {"180000", 6}, {"310000", 0}, {"", 0}};
  // Maps purchase to 1, bill to 4, voucher to 5 and top-up to 6. Any other code, including
  // balance, an empty code and null, maps to 0.
  for (const auto& c : cases) EXPECT_EQ(reverseTicketKind(c.code), c.kind) << c.code;
  EXPECT_EQ(reverseTicketKind(nullptr), 0);
}

}  // namespace
