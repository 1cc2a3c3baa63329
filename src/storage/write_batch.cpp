/*
 * Opens an SDK database batch on construction and ends it once, through commit() or the
 * destructor.
 */
#include "storage/write_batch.h"

#include <sdk.h>

#include "trace/trace.h"

WriteBatch::WriteBatch() : open_(sdkDbBeginBatch() == SDK_DB_OK) {
  if (!open_) TRACE("no write batch: each write commits on its own\r\n");
}

WriteBatch::~WriteBatch() { commit(); }

bool WriteBatch::commit() {
  if (!open_) return committed_;
  // Cleared first, so later calls return the stored committed_.
  open_ = false;
  committed_ = sdkDbEndBatch() == SDK_DB_OK;
  if (!committed_) TRACE("write batch not committed: its writes are not stored\r\n");
  return committed_;
}
