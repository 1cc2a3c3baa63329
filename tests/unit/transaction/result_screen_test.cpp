// The result screens as drawn, in both languages: the title once and whole, every text inside the
// screen and above the button bar, no two texts of a row over each other, and the date in the
// language's calendar. Broke: the balance title read "e inquiry-Balance inquiry - Fe", and the
// available balance touched the buttons.
#include <cstring>
#include <string>
#include <vector>

#include "../ui/ui_fixture.h"
#include "core/messages.h"
#include "record/transaction_record.h"
#include "transaction/driver.h"
#include "ui/menu.h"

namespace {

namespace disp = termsdk::display;
using uitest::message;

constexpr int kButtonBarTop = 209;

TransactionRecord record(const char* processCode) {
  TransactionRecord t{};
  std::strcpy(t.ProcessCode, processCode);
  std::strcpy(t.ResponseCode, "00");
  std::strcpy(t.PAN, "6037991234567893");
  std::strcpy(t.Price, "000004760000");
  std::strcpy(t.Balance, "000004760000");
  std::strcpy(t.BalanceAvailable, "000004700000");
  std::strcpy(t.Trace, "000123");
  std::strcpy(t.RRN, "401234567890");
  std::strcpy(t.Date, "260321");
  std::strcpy(t.Time, "100500");
  return t;
}

class ResultScreen : public uitest::UiTest {};

TEST_F(ResultScreen, TitleWholeTextsInsideTheScreenAndAboveTheButtons) {
  TransactionRecord withId = record(PROCESS_CODE_PURCHASE);
  std::strcpy(withId.PurchaseId, "98765432");
  const struct {
    const char* name;
    TransactionRecord t;
  } screens[] = {{"balance", record(PROCESS_CODE_BALANCE)},
                 {"purchase", record(PROCESS_CODE_PURCHASE)},
                 {"purchase with identifier", withId}};
  for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
    setting.Language = language;
    setting.BalanceWage = 1500;
    initMenus();
    for (const auto& s : screens) {
      SCOPED_TRACE(std::string(s.name) + (language == LANGUAGE_ENGLISH ? ", English" : ", Persian"));
      disp::reset();
      displayTransactionResult(s.t, 0);
      const disp::Model m = disp::model();
      if (std::strcmp(s.t.ProcessCode, PROCESS_CODE_BALANCE) == 0) EXPECT_EQ(m.title, message(UI_MESSAGE_COMPOSED));
      std::vector<disp::TextItem> all = m.items;
      all.insert(all.end(), m.titleItems.begin(), m.titleItems.end());
      for (const disp::TextItem& t : all) {
        EXPECT_GE(t.x, 0) << t.text;
        EXPECT_LE(t.x + t.width, disp::kWidth) << t.text;
        EXPECT_LE(t.y + t.height, kButtonBarTop) << t.text;
        for (const disp::TextItem& other : all)
          if (&other != &t && other.row == t.row)
            EXPECT_TRUE(t.x + t.width <= other.x || other.x + other.width <= t.x) << t.text << " / " << other.text;
      }
      // English reads the Gregorian calendar, Persian the Solar Hijri one.
      const std::string when = language == LANGUAGE_ENGLISH ? "2026/03/21-10:05:00" : "۰۰:۵۰:۰۱-۱۰/۱۰/۵۰۴۱";
      bool shown = false;
      for (const disp::TextItem& t : all) shown = shown || t.text == when;
      EXPECT_TRUE(shown) << when;
    }
  }
}

}  // namespace
