// The share-at-origin editor: percentages of the merchant accounts in ibans.ini.
#include "transaction/share_at_origin.h"

#include <sdk.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

constexpr int kInputRow = 4;
constexpr int kShareWaitMs = 45000;
constexpr int kShareMaxDigits = 2;
constexpr size_t kIbanTailStart = 22;
constexpr size_t kIbanTailLength = 4;
constexpr int kFullShare = 100;

}  // namespace

// The main account (entry 0) takes back what the chosen account gives up, so the sum of the shares
// cannot move. With 60, 30 and 10, setting account 2 to 25 gives main 60 + 10 - 25 = 45, and the
// total is 45 + 30 + 25 = 100. Nothing is written until both checks pass.
int applySharePercent(IbanInfo* accounts, int count, int index, int newShare) {
  // Index 0 is refused, so the main account changes only by absorbing. A count above IBAN_COUNT is
  // refused rather than cut down.
  if (!accounts || index < 1 || index >= count || count > IBAN_COUNT || newShare < 0) return SHARE_BAD_ACCOUNT;
  int main = accounts[0].sharePercent + accounts[index].sharePercent - newShare;
  if (main < 0) {
    TRACE("applySharePercent::main account would hold %d%%", main);
    return SHARE_MAIN_NEGATIVE;
  }
  // Main has already absorbed the difference, so this total equals the sum of the stored shares.
  // It fails only when the stored shares did not add up to 100 to begin with.
  int total = main + newShare;
  for (int i = 1; i < count; ++i)
    if (i != index) total += accounts[i].sharePercent;
  if (total != kFullShare) {
    TRACE("applySharePercent::shares would total %d%%", total);
    return SHARE_TOTAL_WRONG;
  }
  accounts[index].sharePercent = newShare;
  accounts[0].sharePercent = main;
  return SHARE_CHANGED;
}

std::string shareMenuLabel(const IbanInfo& account, int firstRow, int language) {
  std::string iban(account.iban);
  // The IBAN's last four, which a 26-character IBAN holds at 22 to 25; a shorter one gives its end.
  std::string tail = iban.size() >= kIbanTailStart + kIbanTailLength
                         ? iban.substr(kIbanTailStart, kIbanTailLength)
                         : iban.substr(iban.size() > kIbanTailLength ? iban.size() - kIbanTailLength : 0);
  // With a bank name B, an IBAN ending 1234 and 45 percent, the English first row reads "*
  // B-1234-%45".
  std::string share = std::to_string(account.sharePercent);
  if (language != LANGUAGE_ENGLISH) {
    char shown[32];
    localizeDigits(share.c_str(), shown);
    share = shown;
  }
  std::string label = firstRow ? "* " : "";
  label += language == LANGUAGE_ENGLISH ? account.bankNameEn : account.bankNameFa;
  label += "-" + tail + "-%" + share;
  return label;
}

int chageSharePercents(int index, const char* label) {
  showTitle(UI_MSG_SHARE_AT_ORIGIN, 0);
  showTextRow(label ? label : "", 1, SDK_DISP_CENTER, 0);
  char digits[kShareMaxDigits + 1] = "";
  // Any editor result other than 0 returns -1 before the file is read, so a cancel changes
  // nothing. Two digits bound the share to 0 to 99.
  if (getNumbers(kInputRow, 1, kShareMaxDigits, kShareWaitMs, digits, 0) != 0) return -1;
  int count = readIbans();
  if (count > IBAN_COUNT) count = IBAN_COUNT;
  int r = applySharePercent(ibanInfo, count, index, std::atoi(digits));
  TRACE("chageSharePercents::account[%d] share[%s] result[%d]", index, digits, r);
  if (r != SHARE_CHANGED) {
    sdkSysBeep(1);
    return r;
  }
  // The file is written only after a full accept, and the second read reloads ibanInfo from what
  // was just written.
  writeIbans(count);
  readIbans();
  return 0;
}

int shareFromTheOrigin() {
  for (;;) {
    // The file is read again on every pass, so each row shows the shares as stored after the last
    // change. The count is cut down so the rows fit in items.
    int count = readIbans();
    if (count > IBAN_COUNT) count = IBAN_COUNT;
    MenuItem items[IBAN_COUNT];
    for (int i = 0; i < count; ++i)
      setMenuItemText(i + 1, shareMenuLabel(ibanInfo[i], i == 0, currentLanguage()).c_str(), 1, &items[i]);
    int choice = showMenu(count, items, UI_MSG_SHARE_AT_ORIGIN);
    TRACE("shareFromTheOrigin::choice[%d]", choice);
    // Only a negative menu result leaves the loop. A refused or cancelled change comes back here,
    // and the menu is shown again.
    if (choice < 0) return choice;
    if (choice == 1 || choice > count) continue;   // the main account only absorbs the others' changes
    chageSharePercents(choice - 1, items[choice - 1].text);
  }
}
