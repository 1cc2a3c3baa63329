// Share at origin: the main account absorbs a change, refusals keep every share, the menu rows,
// and the editor writing ibans.ini.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/settings.h"
#include "transaction/share_at_origin.h"
#include "../ui/ui_fixture.h"

namespace {

namespace in = termsdk::input;

void account(IbanInfo* a, const char* iban, int type, const char* fa, const char* en, int share) {
  std::memset(a, 0, sizeof *a);
  std::strcpy(a->iban, iban);
  a->ibanType = type;
  std::strcpy(a->bankNameFa, fa);
  std::strcpy(a->bankNameEn, en);
  a->sharePercent = share;
}

// Main 70, subs 20 and 10.
void threeAccounts(IbanInfo* t) {
  account(&t[0], "IR820540102680020817909002", 1, "بانک نمونه", "Sample Bank", 70);
  account(&t[1], "IR120170000000123456781234", 2, "بانک دوم", "Second Bank", 20);
  account(&t[2], "IR340190000000987654324321", 2, "بانک سوم", "Third Bank", 10);
}

TEST(SharePercent, MainAccountAbsorbsTheChange) {
  struct Case { const char* why; int index, share, result, main, first, second; };
  const Case cases[] = {
      {"20 -> 30 lowers the main account by 10", 1, 30, SHARE_CHANGED, 60, 30, 10},
      {"20 -> 0 raises it by 20", 1, 0, SHARE_CHANGED, 90, 0, 10},
      {"10 -> 80 takes the main account to 0", 2, 80, SHARE_CHANGED, 0, 20, 80},
      {"10 -> 81 would make it negative", 2, 81, SHARE_MAIN_NEGATIVE, 70, 20, 10},
      {"the main account itself", 0, 50, SHARE_BAD_ACCOUNT, 70, 20, 10},
      {"no such account", 3, 5, SHARE_BAD_ACCOUNT, 70, 20, 10},
  };
  for (const Case& c : cases) {
    IbanInfo t[3];
    threeAccounts(t);
    EXPECT_EQ(applySharePercent(t, 3, c.index, c.share), c.result) << c.why;
    EXPECT_EQ(t[0].sharePercent, c.main) << c.why;
    EXPECT_EQ(t[1].sharePercent, c.first) << c.why;
    EXPECT_EQ(t[2].sharePercent, c.second) << c.why;
  }
}

// A file whose shares do not add up to 100 refuses every change until it is mended.
TEST(SharePercent, WrongTotalRefusedAndNothingChanges) {
  IbanInfo t[3];
  threeAccounts(t);
  t[2].sharePercent = 15;
  EXPECT_EQ(applySharePercent(t, 3, 1, 25), SHARE_TOTAL_WRONG);
  EXPECT_EQ(t[0].sharePercent, 70);
  EXPECT_EQ(t[1].sharePercent, 20);
}

class ShareEditor : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::ofstream(paytest::rootPath("mtd0/res/ibans.ini"), std::ios::trunc)
        << "[Main IBAN]\nIBAN=IR820540102680020817909002\nBankNameFa=بانک نمونه\nBankNameEn=Sample Bank\n"
           "SharePercent=80\nIbanType=1\n"
           "[Sub IBAN 1]\nIBAN=IR120170000000123456781234\nBankNameFa=بانک دوم\nBankNameEn=Second Bank\n"
           "SharePercent=20\nIbanType=2\n";
  }
};

TEST_F(ShareEditor, MenuRows) {
  IbanInfo t[3];
  threeAccounts(t);
  EXPECT_EQ(shareMenuLabel(t[0], 1, LANGUAGE_ENGLISH), "* Sample Bank-9002-%70");
  EXPECT_EQ(shareMenuLabel(t[1], 0, LANGUAGE_ENGLISH), "Second Bank-1234-%20");
  // Persian: the share in Persian digits, reversed for the right-to-left row.
  EXPECT_EQ(shareMenuLabel(t[2], 0, LANGUAGE_PERSIAN), "بانک سوم-4321-%\xDB\xB0\xDB\xB1");
  // A short IBAN gives its end, without reading past it.
  std::strcpy(t[1].iban, "IR12");
  EXPECT_EQ(shareMenuLabel(t[1], 0, LANGUAGE_ENGLISH), "Second Bank-IR12-%20");
}

TEST_F(ShareEditor, ChangeIsWrittenAndReadBack) {
  setting.Language = LANGUAGE_ENGLISH;
  // Row 2 (the sub account), 30, Enter; then Cancel leaves the menu.
  in::setScript(uitest::keys("230EC"));
  EXPECT_EQ(shareFromTheOrigin(), -1);
  EXPECT_EQ(ibanInfo[0].sharePercent, 70);
  EXPECT_EQ(ibanInfo[1].sharePercent, 30);
  ASSERT_EQ(readIbans(), 2);
  EXPECT_EQ(ibanInfo[0].sharePercent, 70);
  EXPECT_EQ(ibanInfo[1].sharePercent, 30);
  EXPECT_STREQ(ibanInfo[1].bankNameFa, "بانک دوم");
}

TEST_F(ShareEditor, RefusalsKeepTheFile) {
  setting.Language = LANGUAGE_ENGLISH;
  auto file = [] {
    std::ifstream in(paytest::rootPath("mtd0/res/ibans.ini"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string before = file();
  // Row 1 (the main account) does nothing; row 2 with a cancelled edit; then Cancel.
  in::setScript(uitest::keys("12CC"));
  EXPECT_EQ(shareFromTheOrigin(), -1);
  EXPECT_EQ(file(), before);

  // Main 10, subs 20 and 70: raising the first sub to 50 would leave the main account at -20.
  std::ofstream(paytest::rootPath("mtd0/res/ibans.ini"), std::ios::trunc)
      << "[Main IBAN]\nIBAN=IR820540102680020817909002\nSharePercent=10\nIbanType=1\n"
         "[Sub IBAN 1]\nIBAN=IR120170000000123456781234\nSharePercent=20\nIbanType=2\n"
         "[Sub IBAN 2]\nIBAN=IR340190000000987654324321\nSharePercent=70\nIbanType=2\n";
  const std::string three = file();
  in::setScript(uitest::keys("50E"));
  EXPECT_EQ(chageSharePercents(1, "Second Bank"), SHARE_MAIN_NEGATIVE);
  EXPECT_EQ(file(), three);
  in::setScript(uitest::keys("10E"));
  EXPECT_EQ(chageSharePercents(2, "Third Bank"), SHARE_CHANGED);   // 70 -> 10: main 70
  ASSERT_EQ(readIbans(), 3);
  EXPECT_EQ(ibanInfo[0].sharePercent, 70);
  EXPECT_EQ(ibanInfo[2].sharePercent, 10);
}

}  // namespace
