// The merchant configuration row (Config_T) and the batch and trace counters (TurnRow_T): records
// the storage level binds to its tables and that screens and receipts read.
#ifndef PAYTERM_RECORD_CONFIG_RECORD_H
#define PAYTERM_RECORD_CONFIG_RECORD_H

#include <cstdint>

// Terminal and merchant identity, merchant texts and key check values: the one row of Config_T.
struct ConfigRecord {
  int32_t ID;
  char TerminalNo[16];
  char MerchantNo[32];
  char MerchantName[128];
  char MerchantNameEn[128];    // stored as raw bytes
  char MerchantAddress[256];
  char MerchantPhone[32];
  char MerchantPostalCode[32];
  char MerchantBankName[128];
  char MerchantMainIBAN[64];
  char MerchantSwDt[128];
  char MerchantMessage[128];
  char SelectedAccountIBAN[64];
  unsigned char MasterKeyKcv[4];
  unsigned char MacKeyKcv[4];
  unsigned char PinKeyKcv[4];
  unsigned char DataKeyKcv[4];  // check value of the data key; kept in memory only, no column
};
extern ConfigRecord config;

// The batch and trace-number counters: the one row of TurnRow_T. Six decimal digits each.
struct TurnRowRecord {
  int32_t ID;
  char BachNo[7];
  char StanNo[7];          // the STAN of the transaction in work
  char LastStanNo[7];      // STAN of the last successful exchange
  char OriginalStanNo[7];  // STAN kept for a later reference
};
extern TurnRowRecord turnRow;

#endif
