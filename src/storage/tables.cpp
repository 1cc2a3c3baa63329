// The three table definitions. Column numbers are the ones every query names; Transaction_T has
// no column 6, and MerchantNameEn is column 16 although it sits after MerchantName.
#include "storage/database.h"

// Each column entry holds, in order: its number, the field name as written, the kind, two zero
// fields and where the value lives. Text and byte columns bind the field's array with its whole
// size as capacity. Integer columns bind the field's address with capacity 0.
#define TEXT_COLUMN(no, rec, field) {no, #field, SDK_DB_TYPE_TEXT, 0, 0, (rec).field, sizeof((rec).field)}
#define BYTES_COLUMN(no, rec, field) {no, #field, SDK_DB_TYPE_BYTES, 0, 0, (rec).field, sizeof((rec).field)}
#define INT_COLUMN(no, rec, field, type) {no, #field, type, 0, 0, &(rec).field, 0}
// Marks where a definition's columns stop; findDbColumn stops its scan at this entry.
#define END_COLUMN {SDK_DB_END_COLUMN, nullptr, 0, 0, 0, nullptr, 0}

// Every column is bound to currentTransaction, so each SDK read and write on this table goes
// through that one global record. Queries name columns by these numbers: 11 StanNo and 13 RRN for
// searches, 10 DateTime for ranges, and 1, 3, 8, 20 and 23 for the totals. Renumbering a column
// changes what those queries match.
SdkDbTable transactionTableDef = {
    TRANSACTION_TABLE,
    0,
    {
        INT_COLUMN(1, currentTransaction, ID, SDK_DB_TYPE_ROW_KEY),
        TEXT_COLUMN(2, currentTransaction, MTI),
        TEXT_COLUMN(3, currentTransaction, ProcessCode),
        TEXT_COLUMN(4, currentTransaction, PAN),
        TEXT_COLUMN(5, currentTransaction, PurchaseId),
        TEXT_COLUMN(7, currentTransaction, Balance),
        TEXT_COLUMN(8, currentTransaction, Price),
        TEXT_COLUMN(9, currentTransaction, PriceWithDiscount),
        TEXT_COLUMN(10, currentTransaction, DateTime),
        TEXT_COLUMN(11, currentTransaction, StanNo),
        TEXT_COLUMN(12, currentTransaction, Trace),
        TEXT_COLUMN(13, currentTransaction, RRN),
        INT_COLUMN(14, currentTransaction, companyId, SDK_DB_TYPE_INT_ALT),
        TEXT_COLUMN(15, currentTransaction, BillId),
        TEXT_COLUMN(16, currentTransaction, PaymentId),
        TEXT_COLUMN(17, currentTransaction, CellphonNumber),
        TEXT_COLUMN(18, currentTransaction, voucherCode),
        TEXT_COLUMN(19, currentTransaction, companyName),
        TEXT_COLUMN(20, currentTransaction, ResponseCode),
        TEXT_COLUMN(21, currentTransaction, PrivateData),
        TEXT_COLUMN(22, currentTransaction, ExtraData),
        INT_COLUMN(23, currentTransaction, Status, SDK_DB_TYPE_INT),
        TEXT_COLUMN(24, currentTransaction, Date),
        TEXT_COLUMN(25, currentTransaction, Time),
        TEXT_COLUMN(26, currentTransaction, LastSucceedStan),
        END_COLUMN,
    },
};

// The row key and four counter texts that stan.cpp writes as six zero-padded digits.
SdkDbTable turnRowTableDef = {
    TURN_ROW_TABLE,
    0,
    {
        INT_COLUMN(1, turnRow, ID, SDK_DB_TYPE_ROW_KEY),
        TEXT_COLUMN(2, turnRow, BachNo),
        TEXT_COLUMN(3, turnRow, StanNo),
        TEXT_COLUMN(4, turnRow, LastStanNo),
        TEXT_COLUMN(5, turnRow, OriginalStanNo),
        END_COLUMN,
    },
};

// Lookups go by number, not by position, so MerchantNameEn can be column 16 and still sit fifth.
// It and the three KCV fields are byte columns, stored at their full field size rather than as
// text.
SdkDbTable configTableDef = {
    CONFIG_TABLE,
    0,
    {
        INT_COLUMN(1, config, ID, SDK_DB_TYPE_ROW_KEY),
        TEXT_COLUMN(2, config, TerminalNo),
        TEXT_COLUMN(3, config, MerchantNo),
        TEXT_COLUMN(4, config, MerchantName),
        BYTES_COLUMN(16, config, MerchantNameEn),
        TEXT_COLUMN(5, config, MerchantAddress),
        TEXT_COLUMN(6, config, MerchantPhone),
        TEXT_COLUMN(7, config, MerchantPostalCode),
        TEXT_COLUMN(8, config, MerchantBankName),
        TEXT_COLUMN(9, config, MerchantMainIBAN),
        TEXT_COLUMN(10, config, MerchantSwDt),
        TEXT_COLUMN(11, config, MerchantMessage),
        TEXT_COLUMN(12, config, SelectedAccountIBAN),
        BYTES_COLUMN(13, config, MasterKeyKcv),
        BYTES_COLUMN(14, config, MacKeyKcv),
        BYTES_COLUMN(15, config, PinKeyKcv),
        END_COLUMN,
    },
};

// A linear scan that ends at END_COLUMN or after SDK_DB_MAX_COLUMNS entries. A null definition, or
// a number that is not listed (for example 6 in Transaction_T), gives nullptr.
const SdkDbColumn* findDbColumn(const SdkDbTable* definition, int column) {
  for (int c = 0; definition && c < SDK_DB_MAX_COLUMNS && definition->columns[c].number != SDK_DB_END_COLUMN; ++c)
    if (definition->columns[c].number == column) return &definition->columns[c];
  return nullptr;
}

// Rejects a null definition, a count outside 0..SDK_DB_MAX_CONDITIONS, or a positive count with no
// input or output array. A count of 0 succeeds and writes nothing. One unknown column fails the
// whole call, and the entries of out filled before it stay filled.
int buildDbConditions(const SdkDbTable* definition, const DbCondition* conditions, int count,
                      SdkDbCondition* out) {
  if (!definition || count < 0 || count > SDK_DB_MAX_CONDITIONS || (count > 0 && (!conditions || !out)))
    return -1;
  for (int i = 0; i < count; ++i) {
    const SdkDbColumn* found = findDbColumn(definition, conditions[i].column);
    if (!found) return -1;
    // Each SDK condition is zeroed first so that every value slot after the first stays empty. The
    // name, capacity and kind come from the definition, so callers supply only a column number and
    // a value.
    out[i] = SdkDbCondition{};
    out[i].column = found->name;
    out[i].compare = conditions[i].compare;
    out[i].values[0] = conditions[i].value;
    out[i].capacity = found->capacity;
    out[i].type = found->type;
  }
  return 0;
}
