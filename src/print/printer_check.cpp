// The printer check before every ticket, with the out-of-paper dialogue.
#include <sdk.h>

#include "print/layout.h"
#include "core/ui_message_ids.h"
#include "print/print.h"
#include "core/messages.h"
#include "trace/trace.h"
#include "ui/screen.h"

namespace {

constexpr int kStateWaitMs = 1000;
constexpr int kPromptMs = 30000;
constexpr int kPaperWaitMs = 45000;
constexpr int kKeyPollMs = 100;

// After Enter at the prompt: waits for the printer to report ready. 0 ready, -1 a key, 2 time-out.
int waitForPaper() {
  showMessageRow(UI_MSG_WAITING_FOR_PRINTER, 2, SDK_DISP_CENTER, 0);
  // Keys left over from the prompt, such as its Enter, are flushed first, so they cannot end the
  // wait with -1 at once.
  sdkKbKeyFlush();
  const unsigned int timer = sdkTimerGetId();
  while (!sdkTimerIsEnd(timer, kPaperWaitMs)) {
    // Each pass spends up to kStateWaitMs on the state query and kKeyPollMs on the key poll, so
    // the 45 s limit is only checked between passes.
    if (sdkPrintGetState(kStateWaitMs) == SDK_OK) {
      setPrinterFont();
      return 0;
    }
    if (sdkKbWaitKey(SDK_KEY_ALL_MASK, kKeyPollMs) > 0) {
      TRACE("key pressed while waiting for paper");
      return -1;
    }
  }
  TRACE("printer not ready within %d ms", kPaperWaitMs);
  return 2;
}

}  // namespace

int isPrinterOk() {
  const int state = sdkPrintGetState(kStateWaitMs);
  if (state == SDK_OK) {
    setPrinterFont();
    return 0;
  }
  // A busy printer counts as ready, but the fonts are not reset in that case.
  if (state == SDK_PRINT_BUSY) return 0;
  if (state != SDK_PRINT_OUT_OF_PAPER) {
    TRACE("printer state %d", state);
    return -1;
  }
  TRACE("out of paper");
  showTitle(UI_MSG_PRINTER_TITLE, 0);
  showMessageRow(UI_MSG_OUT_OF_PAPER, 1, SDK_DISP_CENTER, 0);
  showMessageRow(UI_MSG_INSERT_PAPER, 2, SDK_DISP_CENTER, 0);
  sdkSysBeep(0);
  drawKeyHintBar();
  sdkDispBrushScreen();
  // Only 0 from the prompt leads to the paper wait. 1 returns as cancelled, and any other result
  // returns 2.
  switch (waitForConfirm(kPromptMs)) {
    case 0: return waitForPaper();
    case 1: return 1;
    default: return 2;
  }
}
