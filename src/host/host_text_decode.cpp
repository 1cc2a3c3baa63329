// The host's single-byte Persian code page, turned into UTF-8 display text. Bytes found in no row
// of the table (Latin letters among them) add nothing.
#include <sdk.h>

#include <cstring>

#include "iso8583/iso8583.h"
#include "host/bounded_text.h"
#include "host/private_data.h"

namespace {

struct CodePageRow {
  unsigned char first, last;
  const char* text;
};

// The first row that holds a byte gives its text.
const CodePageRow kHostCodePage[] = {
    {0x20, 0x20, " "},  {0xFF, 0xFF, " "},
    {0x80, 0x80, "۰"},  {0x81, 0x81, "۱"},  {0x82, 0x82, "۲"},  {0x83, 0x83, "۳"},
    {0x84, 0x84, "۴"},  {0x85, 0x85, "۵"},  {0x86, 0x86, "۶"},  {0x87, 0x87, "۷"},
    {0x88, 0x88, "۸"},  {0x89, 0x89, "۹"},
    {0x8A, 0x8A, "،"},  {0x8B, 0x8B, "~"},  {0x8C, 0x8C, "؟"},  {0x8D, 0x8D, "آ"},
    {0x8E, 0x8E, "ئ"},  {0x8F, 0x8F, "ء"},
    {0x90, 0x91, "ا"},  {0x92, 0x93, "ب"},  {0x94, 0x95, "پ"},  {0x96, 0x97, "ت"},
    {0x98, 0x99, "ث"},  {0x9A, 0x9B, "ج"},  {0x9C, 0x9D, "چ"},  {0x9E, 0x9F, "ح"},
    {0xA0, 0xA1, "خ"},  {0xA2, 0xA2, "د"},  {0xA3, 0xA3, "ذ"},  {0xA4, 0xA4, "ر"},
    {0xA5, 0xA5, "ز"},  {0xA6, 0xA6, "ژ"},  {0xA7, 0xA8, "س"},  {0xA9, 0xAA, "ش"},
    {0xAB, 0xAC, "ص"},  {0xAD, 0xAE, "ض"},  {0xAF, 0xAF, "ط"},  {0xE0, 0xE0, "ظ"},
    {0xE1, 0xE4, "ع"},  {0xE5, 0xE8, "غ"},  {0xE9, 0xEA, "ف"},  {0xEB, 0xEC, "ق"},
    {0xED, 0xEE, "ک"},  {0xEF, 0xF0, "گ"},  {0xF1, 0xF1, "ل"},  {0xF3, 0xF3, "ل"},
    {0xF4, 0xF5, "م"},  {0xF6, 0xF7, "ن"},  {0xF8, 0xF8, "و"},  {0xF9, 0xFB, "ه"},
    {0xFC, 0xFE, "ی"},
};

const char* hostCharText(unsigned char code) {
  for (const auto& row : kHostCodePage)
    if (code >= row.first && code <= row.last) return row.text;
  return nullptr;
}

}  // namespace

int convertHostText(const char* hex, int hexLength, char* destination, size_t destinationSize) {
  if (!hex || !destination || destinationSize == 0) return -1;
  int available = static_cast<int>(strnlen(hex, hexLength > 0 ? static_cast<size_t>(hexLength) : 0));
  int bytes = available / 2;
  for (int i = 0; i < bytes; ++i) {
    uint8_t hi = hexCharValue(hex[2 * i]), lo = hexCharValue(hex[2 * i + 1]);
    if (hi > 15 || lo > 15) continue;  // not a hex pair: no character
    const char* text = hostCharText(static_cast<unsigned char>(hi << 4 | lo));
    // A character that does not fit whole ends the text rather than leaving half of it.
    if (text && !host::appendText(destination, destinationSize, text, std::strlen(text))) return -1;
  }
  return 0;
}
