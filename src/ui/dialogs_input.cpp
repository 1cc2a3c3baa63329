// The dialogs backed by the SDK's line editor, and their display callbacks.
#include <sdk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "iso8583/text_helpers.h"
#include "ui/dialogs.h"
#include "ui/screen.h"
#include "trace/trace.h"


namespace {

// The editor's length byte counts to 255.
constexpr int kMaxEditorLength = 253;

// Clear the row, frame it, write the text centred, and the key-hint bar (which shows the screen).
int drawInputRow(const char* text, int row) {
  sdkDispClearRow(row);
  drawInputBox(row, screenWidth - 16);
  sdkDispFillRowRam(row, text, SDK_DISP_CENTER);
  drawKeyHintBar();
  return 1;
}

std::string localized(const char* text) {
  // The buffer gets twice the room for the localized digits and is then cut to the length
  // localizeDigits actually wrote.
  std::string out(2 * std::strlen(text) + 1, '\0');
  localizeDigits(text, &out[0]);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The editor's buffer: the length byte, up to maxLength characters, and a terminator.
struct EditorBuffer {
  // bytes[0] holds the length, followed by the text, in maxLength + 2 zero-filled bytes, so the
  // text is always followed by a zero. With maxLength 4 and start "12" the bytes are {2, '1', '2',
  // 0, 0, 0}.
  std::vector<unsigned char> bytes;
  EditorBuffer(int maxLength, const char* start, int startLength) : bytes(static_cast<size_t>(maxLength) + 2, 0) {
    // strnlen stops at startLength, so start needs no terminator within those bytes. A longer
    // start is cut to maxLength.
    int n = start ? static_cast<int>(strnlen(start, static_cast<size_t>(startLength))) : 0;
    if (n > maxLength) n = maxLength;
    bytes[0] = static_cast<unsigned char>(n);
    if (n > 0) std::memcpy(&bytes[1], start, static_cast<size_t>(n));
  }
  // The confirmed text, cut to maxLength, into out (maxLength + 1 bytes).
  int copyTo(char* out, int maxLength) const {
    // The length byte is clamped, so out never receives more than maxLength characters whatever
    // the editor leaves there.
    int n = bytes[0] > maxLength ? maxLength : bytes[0];
    std::memcpy(out, &bytes[1], static_cast<size_t>(n));
    out[n] = '\0';
    return n;
  }
};

bool badLengths(int minLength, int maxLength) {
  // For example, a maxLength of 0, or a minimum of 5 with a maximum of 3, is refused, and every
  // dialog then returns -1 before anything is drawn.
  return maxLength < 1 || maxLength > kMaxEditorLength || minLength < 0 || minLength > maxLength;
}

int runEditor(EditorBuffer& buffer, int minLength, int maxLength, unsigned mode, int row, SdkScanfDisplay display,
              unsigned mode2) {
  // Every dialog waits DIALOG_TIMEOUT_MS. The caller's timeoutMs reaches only the trace.
  return sdkKbGetScanfEx(DIALOG_TIMEOUT_MS, buffer.bytes.data(), minLength, maxLength, mode, row, display, nullptr,
                         mode2);
}

}  // namespace

int getNumbersCallbackFunctionWithZero(char* text, int row, void*) {
  if (!text) return -1;
  return drawInputRow(localized(text).c_str(), row);
}

int getNumbersCallbackFunctionWithoutZero(char* text, int row, void*) {
  if (!text) return -1;
  // The editor takes the shortened text over, so 007 is kept as 7.
  removeLeadingZeros(text, text, std::strlen(text) + 1);
  return drawInputRow(localized(text).c_str(), row);
}

int getPriceCallbackFunction(char* text, int row, void*) {
  if (!text) return -1;
  // Commas are stripped before parsing, so "1,234" is read as 1234 instead of stopping at the
  // comma. An empty text parses as 0.
  std::string digits(text);
  digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
  char grouped[AMOUNT_TEXT_SIZE];
  formatAmountWithSeparators(std::strtoll(digits.c_str(), nullptr, 10), grouped);
  return drawInputRow(localized(grouped).c_str(), row);
}

int getPassCallbackFunction(char* text, int row, void*) {
  if (!text) return -1;
  return drawInputRow(text, row);
}

int getWiFiPassCallbackFunction(char* text, int row, void*) {
  if (!text) return -1;
  return drawInputRow(text, row);
}

int getNameCallbackFunction(char* text, int row, void*) {
  if (!text) return -1;
  // The editor was handed the row two below the dialog's; the name shows on the dialog's own row,
  // in a box that leaves room at the right.
  int shown = row - 2;
  sdkDispClearAt(10, inputBoxTop(shown), screenWidth - 46, inputBoxTop(shown) + INPUT_BOX_HEIGHT);
  drawInputBox(shown, screenWidth - 46);
  sdkDispFillRowRam(shown, text, SDK_DISP_CENTER);
  drawKeyHintBar();
  return 1;
}

int getNumbers(int row, int minLength, int maxLength, int timeoutMs, char* text, int keepZero) {
  if (!text || badLengths(minLength, maxLength)) return -1;
  // The caller's current text seeds the editor, read up to maxLength characters.
  EditorBuffer buffer(maxLength, text, maxLength);
  int r = runEditor(buffer, minLength, maxLength, SDK_MMI_NUMBER, row,
                    keepZero ? getNumbersCallbackFunctionWithZero : getNumbersCallbackFunctionWithoutZero,
                    SDK_MMI_NUMBER);
  TRACE("getNumbers row[%d] len[%d..%d] asked[%d] keepZero[%d] result[%d]", row, minLength, maxLength, timeoutMs,
        keepZero, r);
  // Any result other than SDK_OK returns -1 and leaves text as it was.
  if (r != SDK_OK) return -1;
  buffer.copyTo(text, maxLength);
  return 0;
}

int getPrice(int row, int minLength, int maxLength, int timeoutMs, char* amount) {
  if (!amount || badLengths(minLength, maxLength)) return -1;
  EditorBuffer buffer(maxLength, "", 0);
  int r = runEditor(buffer, minLength, maxLength, SDK_MMI_NUMBER, row, getPriceCallbackFunction, SDK_MMI_NUMBER);
  TRACE("getPrice row[%d] len[%d..%d] asked[%d] result[%d]", row, minLength, maxLength, timeoutMs, r);
  if (r != SDK_OK) return -1;
  buffer.copyTo(amount, maxLength);
  removeChar(amount, ',');
  // Zero is judged on the digits after the commas are removed. "000" returns -2, and amount still
  // holds "000".
  return std::strtoll(amount, nullptr, 10) == 0 ? -2 : 0;
}

int getPass(int row, int minLength, int maxLength, int timeoutMs, char* out, int* outLength) {
  if (!out || badLengths(minLength, maxLength)) return -1;
  EditorBuffer buffer(maxLength, "", 0);
  int r = runEditor(buffer, minLength, maxLength, SDK_MMI_NUMBER | SDK_MMI_PWD, row, getPassCallbackFunction,
                    SDK_MMI_NUMBER | SDK_MMI_PWD);
  TRACE("getPass row[%d] len[%d..%d] asked[%d] result[%d]", row, minLength, maxLength, timeoutMs, r);
  if (r != SDK_OK) return -1;
  // Unlike the other dialogs, a confirmed password returns 1. outLength may be null.
  int n = buffer.copyTo(out, maxLength);
  if (outLength) *outLength = n;
  std::fill(buffer.bytes.begin(), buffer.bytes.end(), 0);   // no password left behind
  return 1;
}

int getName(int row, int minLength, int maxLength, int timeoutMs, char* out) {
  if (!out || badLengths(minLength, maxLength)) return -1;
  EditorBuffer buffer(maxLength, "", 0);
  // The editor is handed row + 2, and getNameCallbackFunction takes the 2 off again, so the name
  // shows on the caller's row.
  int r = runEditor(buffer, minLength, maxLength, SDK_MMI_NAME, row + 2, getNameCallbackFunction, SDK_MMI_NAME);
  TRACE("getName row[%d] len[%d..%d] asked[%d] result[%d]", row, minLength, maxLength, timeoutMs, r);
  if (r != SDK_OK) return -1;
  buffer.copyTo(out, maxLength);
  return 0;
}

int getWiFiPass(int row, int minLength, int maxLength, int timeoutMs, char* text, int length) {
  if (!text || badLengths(minLength, maxLength)) return -1;
  // With length > 0 the editor starts from the first length characters of text; otherwise it
  // starts empty.
  EditorBuffer buffer(maxLength, length > 0 ? text : "", length > 0 ? length : 0);
  int r = runEditor(buffer, minLength, maxLength, SDK_MMI_LETTER | SDK_MMI_PWD | SDK_MMI_NUMBER, row,
                    getWiFiPassCallbackFunction, SDK_MMI_LETTER);
  TRACE("getWiFiPass row[%d] len[%d..%d] asked[%d] result[%d]", row, minLength, maxLength, timeoutMs, r);
  if (r != SDK_OK) return -1;
  buffer.copyTo(text, maxLength);
  // As in getPass, the buffer is zeroed once its text has been copied out.
  std::fill(buffer.bytes.begin(), buffer.bytes.end(), 0);
  return 0;
}
