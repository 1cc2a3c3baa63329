/*
 * Keeps one table of families keyed by processing code and answers two lookups over it. familyOf
 * searches by a record's code, and summedFamily by summed position. A failed search falls back to
 * kOtherFamily, which is never summed and labels its amount with UI_MSG_AMOUNT.
 */
#include "print/report_families.h"

#include <cstring>

#include "core/ui_message_ids.h"
#include "print/reports.h"
#include "record/transaction_record.h"

namespace report {
namespace {


const Family kFamilies[] = {
    {PROCESS_CODE_PURCHASE, 3, 0, 149, 150, EntryLines::None},
    {PROCESS_CODE_BILL_PAYMENT, 34, 1, 151, 152, EntryLines::Bill},
    {PROCESS_CODE_VOUCHER, 78, 2, 153, 154, EntryLines::Voucher},
    {PROCESS_CODE_TOPUP, 74, 3, 281, 282, EntryLines::Topup},
    // Not summed, but each entry under a label of its own rather than the previous entry's.
    {PROCESS_CODE_BALANCE, UI_MSG_BALANCE_INQUIRY, -1, 0, 0, EntryLines::None},
};
const Family kOtherFamily = {nullptr, UI_MSG_AMOUNT, -1, 0, 0, EntryLines::None};

static_assert(sizeof kFamilies / sizeof kFamilies[0] == REPORT_FAMILY_COUNT + 1, "four summed families and balance");

}  // namespace

const Family* familyOf(const TransactionRecord& t) {
  for (const Family& f : kFamilies)
    if (std::strncmp(t.ProcessCode, f.processCode, sizeof t.ProcessCode) == 0) return &f;
  return &kOtherFamily;
}

const Family* summedFamily(int index) {
  // The index is matched against summedIndex, not used as a table position, so the table order
  // does not decide ReportTotals order.
  for (const Family& f : kFamilies)
    if (f.summedIndex == index) return &f;
  return &kOtherFamily;
}

}  // namespace report
