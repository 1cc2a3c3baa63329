// The stripe reader wrapper on the emulated reader: which swipes make a card, the beeps that tell
// the customer, what reaches the caller, and the idle screen's swipe into the record.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/terminal.h"
#include "record/transaction_record.h"
#include "transaction/card_reader.h"
#include "../ui/ui_fixture.h"

namespace {

namespace in = termsdk::input;

// The beeps sounded since the last call, as "0 0" (kind of each, in order).
std::string beeps() {
  std::string out;
  for (const std::string& e : termsdk::takeDeviceEvents()) {
    if (e.find("\"event\":\"beep\"") == std::string::npos) continue;
    size_t k = e.find("\"kind\":");
    if (!out.empty()) out += ' ';
    out += e.substr(k + 7, 1);
  }
  return out;
}

class CardReader : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    openMagnetCard();
    beeps();
  }
  void TearDown() override {
    stopMagnetCard();
    UiTest::TearDown();
  }
};

TEST_F(CardReader, SwipesAcceptedAndRefused) {
  struct Case {
    const char* name;
    std::string track2;
    bool readable;
    int result;
    const char* beeps;
    std::string out;   // what the caller receives
  };
  const std::string full = "6037991234567893=29121010000012300000";   // 37 characters
  const Case cases[] = {
      {"a full track", full, true, CARD_READ_OK, "0 0", full},
      {"a short track with its separator", "5555555555554444=2512", true, CARD_READ_OK, "0 0",
       "5555555555554444=2512"},
      {"the card number only (16 characters)", "6037991234567893", true, CARD_REFUSED, "1 0",
       "6037991234567893"},
      {"a wrong check digit", "6037991234567894=2912", true, CARD_REFUSED, "1 0", "6037991234567894=2912"},
      {"a number beginning with 0 whose check digit is right", "0603799123456780=2912", true, CARD_REFUSED,
       "1 0", "0603799123456780=2912"},
      {"sixteen zeros", "0000000000000000=2912", true, CARD_REFUSED, "1 0", "0000000000000000=2912"},
      {"letters", "ABCDEFGHIJKLMNOPQRSTU", true, CARD_REFUSED, "1 0", "ABCDEFGHIJKLMNOPQRSTU"},
      {"a short track", "603799", true, CARD_REFUSED, "1 0", "603799"},
      {"one character over a track 2", full + "0", true, CARD_REFUSED, "1 0", full + "0"},
      // The reader hands over at most 40 characters of an over-long stripe.
      {"a 200-character stripe", "6037991234567893=" + std::string(183, '1'), true, CARD_REFUSED, "1 0",
       "6037991234567893=" + std::string(23, '1')},
      // Broke: any character after the number, or none, opened the customer menu.
      {"a 'D' separator", "6037991234567893D2912", true, CARD_READ_OK, "0 0", "6037991234567893D2912"},
      {"a 19-digit number and its separator", "6037991234567893123=2912", true, CARD_READ_OK, "0 0",
       "6037991234567893123=2912"},
      {"a '^' separator", "6037991234567893^2912", true, CARD_REFUSED, "1 0", "6037991234567893^2912"},
      {"a space as separator", "6037991234567893 2912", true, CARD_REFUSED, "1 0", "6037991234567893 2912"},
      {"a lower-case 'd' separator", "6037991234567893d2912", true, CARD_REFUSED, "1 0",
       "6037991234567893d2912"},
      {"no separator, digits only", "60379912345678932912101", true, CARD_REFUSED, "1 0",
       "60379912345678932912101"},
      {"an empty track", "", true, CARD_REFUSED, "1 1", ""},
      {"an unreadable stripe", "", false, CARD_REFUSED, "1", ""},
  };
  for (const Case& c : cases) {
    in::push(in::Event::swipe(c.track2, c.readable));
    char out[TRACK2_BUFFER_SIZE];
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(readMagnetCard(out), c.result) << c.name;
    EXPECT_EQ(beeps(), c.beeps) << c.name;
    EXPECT_EQ(std::string(out), c.out) << c.name;
  }
}

TEST_F(CardReader, NothingSwipedOrReaderClosedIsSilent) {
  char out[TRACK2_BUFFER_SIZE] = "untouched";
  EXPECT_EQ(readMagnetCard(out), CARD_NONE);
  stopMagnetCard();
  in::push(in::Event::swipe("6037991234567893=2912"));
  EXPECT_EQ(readMagnetCard(out), CARD_REFUSED);   // the SDK reports a closed reader as an error
  EXPECT_EQ(beeps(), "");
  EXPECT_STREQ(out, "untouched");
}

TEST_F(CardReader, FlushRefusesTheSwipesMadeWhileClosed) {
  in::push(in::Event::swipe("6037991234567893=2912"));
  in::push(in::Event::swipe("", false));
  EXPECT_EQ(flushMagnetCard(), 2);
  EXPECT_EQ(beeps(), "1 1");
  char out[TRACK2_BUFFER_SIZE] = "";
  EXPECT_EQ(readMagnetCard(out), CARD_NONE);
  EXPECT_EQ(flushMagnetCard(), 0);
  stopMagnetCard();
  EXPECT_EQ(flushMagnetCard(), 0);   // a closed reader: nothing to refuse, no beep
  EXPECT_EQ(beeps(), "");
}

TEST_F(CardReader, StartsWith) {
  struct Case { const char* prefix; const char* text; int sign; };
  const Case cases[] = {{"6037", "6037991234567893", 0},   {"6219", "6037991234567893", 1},
                        {"", "6037", 0},                   {"6037", "6037", 0},
                        {"60379", "6037", -1000},          {"5", "6037", -1}};
  for (const Case& c : cases) {
    int r = startsWith(c.prefix, c.text);
    if (c.sign == -1000) {
      EXPECT_EQ(r, -1000) << c.prefix << " " << c.text;
    } else {
      EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.sign) << c.prefix << " " << c.text;
    }
  }
  EXPECT_EQ(startsWith(nullptr, "6037"), -1000);
}

// The idle screen: a swipe made once it is up fills the record and opens the customer menu.
TEST_F(CardReader, IdleSwipeFillsTheRecord) {
  stopMagnetCard();
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  // A digit first, so that the swipe arrives after the idle screen opened the reader.
  in::setScript({in::Event::key('5'), in::Event::swipe("5555555555554444=2512")});
  EXPECT_EQ(splashMenu(), SPLASH_CARD);
  EXPECT_STREQ(currentTransaction.Track2, "5555555555554444=25120000000000000000");
  EXPECT_EQ(std::strlen(currentTransaction.Track2), 37u);
  EXPECT_STREQ(currentTransaction.PAN, "5555555555554444");
  EXPECT_EQ(beeps(), "0 0");

  in::setScript({in::Event::key('5'), in::Event::swipe("6037991234567893=29121010000012300000")});
  EXPECT_EQ(splashMenu(), SPLASH_CARD);
  EXPECT_STREQ(currentTransaction.Track2, "6037991234567893=29121010000012300000");
}

// A swipe made while a service ran is refused when the idle screen comes back: it neither opens
// the customer menu nor leaves its card in the record.
TEST_F(CardReader, StaleSwipeDoesNotOpenTheCustomerMenu) {
  stopMagnetCard();
  in::push(in::Event::swipe("6037991234567893=2912"));
  in::setScript({in::Event::key(SDK_KEY_F1)});
  EXPECT_EQ(splashMenu(), SPLASH_F1);
  EXPECT_EQ(currentTransaction.PAN[0], '\0');
  EXPECT_EQ(beeps(), "1");
}

// A refused card leaves the idle screen running with a cleared record.
TEST_F(CardReader, RefusedSwipeKeepsTheIdleScreen) {
  for (const char* track2 : {"6037991234567893", "6037991234567893^2912", "60379912345678932912101"}) {
    stopMagnetCard();
    in::setScript({in::Event::key('5'), in::Event::swipe(track2), in::Event::key(SDK_KEY_F1)});
    EXPECT_EQ(splashMenu(), SPLASH_F1) << track2;
    EXPECT_EQ(currentTransaction.PAN[0], '\0') << track2;
    EXPECT_EQ(currentTransaction.Track2[0], '\0') << track2;
    EXPECT_EQ(beeps(), "1 0") << track2;
  }
}

// The expiry sent in field 14 comes from the stripe; the record's track 2 is padded with '0' to
// 37 characters, which must not pass for an expiry.
TEST(ExpiryFromTrack2, FourDigitsAfterTheNumberAndItsSeparator) {
  struct Case { const char* track2; int result; const char* expiry; };
  const Case cases[] = {
      {"6037991234567893=29121010000012300000", 1, "2912"},
      {"6037991234567893D2812", 1, "2812"},
      {"6037991234567893=", 0, ""},
      {"6037991234567893=29", 0, ""},
      {"6037991234567893=2X12000", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    char out[5] = "junk";
    EXPECT_EQ(expiryFromTrack2(c.track2, out), c.result) << c.track2;
    EXPECT_STREQ(out, c.expiry) << c.track2;
  }
  char out[5] = "junk";
  EXPECT_EQ(expiryFromTrack2(nullptr, out), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
