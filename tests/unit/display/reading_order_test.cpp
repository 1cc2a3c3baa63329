// Right-to-left rows as a person reads them: the numbers and Latin words the application reversed
// for the right-to-left layout come back in reading order; everything else keeps its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/reading_order.h"

namespace {

using termsdk::text::readingOrder;

// ASCII digits as Persian digits, in the same order.
std::string fa(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    if (c >= '0' && c <= '9') out += std::string("\xDB") + static_cast<char>(0xB0 + (c - '0'));
    else out += c;
  }
  return out;
}

// What the application hands a Persian row: the text reversed, then Persian digits.
std::string drawn(std::string ascii) {
  std::reverse(ascii.begin(), ascii.end());
  return fa(ascii);
}

TEST(ReadingOrder, NumbersAndLatinWordsOfARightToLeftRowReadLeftToRight) {
  struct Case {
    const char* name;
    std::string drawnText, read;
  } cases[] = {
      {"terminal number", "پایانه: " + drawn("12345678"), "پایانه: " + fa("12345678")},
      {"amount and currency", drawn("120,000") + " ریال", fa("120,000") + " ریال"},
      {"weekday, date and time", "شنبه " + drawn("1405/09/22-14:30"), "شنبه " + fa("1405/09/22-14:30")},
      {"masked card", drawn("603799***1234"), fa("603799***1234")},
      {"two numbers keep their order", "از " + drawn("12") + " تا " + drawn("34"), "از " + fa("12") + " تا " + fa("34")},
      {"numbers apart by a blank", "کد " + drawn("12") + " " + drawn("345"), "کد " + fa("12") + " " + fa("345")},
      {"latin name on a persian row", "فروشگاه " + std::string("42 pohS"), "فروشگاه Shop 24"},
      {"menu row", " " + fa("1") + ". پذیرنده", " " + fa("1") + ". پذیرنده"},
      {"english row stays", "Terminal 12345678", "Terminal 12345678"},
      {"ascii only stays", "G3QMR202206291002", "G3QMR202206291002"},
  };
  for (const Case& c : cases) EXPECT_EQ(readingOrder(c.drawnText), c.read) << c.name;
}

}  // namespace
