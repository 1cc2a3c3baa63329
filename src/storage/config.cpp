// The merchant configuration row (Config_T), bound to config.
#include "storage/database.h"
#include "trace/trace.h"

// Loads row 0 of Config_T into config through the column bindings in configTableDef and returns
// the SDK result unchanged.
int readConfig() {
  int result = sdkDbGetRecordByIndex(CONFIG_TABLE, 0, &configTableDef);
  TRACE("readConfig result[%d] TerminalNo[%s] MerchantNo[%s]\r\n", result, config.TerminalNo,
                config.MerchantNo);
  return result;
}

// A negative row count is returned as the result, so nothing is written when the table cannot be
// counted. Before an update, ID is set to 1 so that the update names that row key whatever
// config.ID held.
int updateConfig() {
  int count = recordGetNum(CONFIG_TABLE);
  int result;
  if (count == 0) {
    result = sdkDbInsertRecord(&configTableDef);
  } else if (count < 0) {
    result = count;
  } else {
    config.ID = 1;
    result = sdkDbUpdateRecord(&configTableDef);
  }
  TRACE("updateConfig rows[%d] result[%d]\r\n", count, result);
  return result;
}

int removeConfig() {
  if (sdkDbDeleteAllRecords(CONFIG_TABLE) != SDK_DB_OK) {
    TRACE("removeConfig Failed\r\n\r\n");
    return -1;
  }
  TRACE("removeConfig Succeed\r\n\r\n");
  return 1;
}

// Only the first character of each field is tested, so any non-empty terminal and merchant numbers
// count as configured.
bool isConfigDone() { return config.TerminalNo[0] != '\0' && config.MerchantNo[0] != '\0'; }
