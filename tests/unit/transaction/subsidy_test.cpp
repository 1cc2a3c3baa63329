// The bread purchase: the rows offered from subsidies.ini, the count, and that nothing is sent.
#include <gtest/gtest.h>

#include <fstream>

#include "core/settings.h"
#include "transaction/subsidy.h"
#include "ui/menu.h"
#include "../ui/ui_fixture.h"

namespace {

namespace in = termsdk::input;

class Subsidy : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::ofstream(paytest::rootPath("mtd0/res/subsidies.ini"), std::ios::trunc)
        << "[bread1]\nEn=Barbari bread\nFa=نان بربری\nPrice=50000\n"
           "[milk]\nEn=Milk\nFa=شیر\nPrice=10000\n"
           "[bread2]\nEn=Lavash bread\nFa=نان لواش\nPrice=2500\n";
    initMenus();
  }
};

TEST_F(Subsidy, Labels) {
  SubsidyItem item{1, "Lavash bread", "نان لواش", 2500};
  EXPECT_EQ(subsidyBreadLabel(item, LANGUAGE_ENGLISH), "Lavash bread -  Rial");
  // Persian digits of 2,500 reversed for the right-to-left row.
  EXPECT_EQ(subsidyBreadLabel(item, LANGUAGE_PERSIAN),
            "نان لواش - \xDB\xB0\xDB\xB0\xDB\xB5,\xDB\xB2 " + uitest::message(5));
}

// Only the bread sections are offered, in file order; the chosen row heads the count screen.
TEST_F(Subsidy, BreadRowsAndCount) {
  setting.Language = LANGUAGE_ENGLISH;
  struct Case { const char* keys; int result; const char* row1; };
  const Case cases[] = {
      {"2212E", 0, "Lavash bread -  Rial"},   // subsidy menu 2 (bread), second bread, count 12
      {"21C", -1, "Barbari bread -  Rial"},   // count cancelled
      {"1", 0, nullptr},                      // "other items" does nothing
  };
  for (const Case& c : cases) {
    termsdk::display::reset();
    in::setScript(uitest::keys(c.keys));
    EXPECT_EQ(customerPurchaseSubsidy(), c.result) << c.keys;
    if (c.row1) {
      EXPECT_EQ(uitest::rowText(1), c.row1) << c.keys;
    }
  }
}

TEST_F(Subsidy, CancelledBreadMenuSaysSo) {
  setting.Language = LANGUAGE_ENGLISH;
  in::setScript(uitest::keys("2C"));
  EXPECT_EQ(customerPurchaseSubsidy(), -1);
  EXPECT_EQ(uitest::rowText(2), uitest::message(60));
}

}  // namespace
