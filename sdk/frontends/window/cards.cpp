#include "window/cards.h"

#include "ini/ini_file.h"

namespace termsdk::window {
namespace {

constexpr char kCardSection[] = "card.";
// A track 2 after the expiry: service code 101 (magnetic stripe, normal authorisation) and
// discretionary data the host does not read.
constexpr char kServiceAndDiscretionary[] = "1010000000000000";
// Track-2 text without a field separator and with a wrong check digit: read, but not a card.
constexpr char kMalformedTrack[] = "60379912345678902912101";

}  // namespace

std::vector<TestCard> testCards(const std::string& hostPath) {
  std::vector<TestCard> cards;
  const IniFile ini = IniFile::load(hostPath);
  for (int s = 0; s < ini.sectionCount(); ++s) {
    const std::string& section = *ini.sectionName(s);
    if (section.rfind(kCardSection, 0) != 0) continue;
    const std::string pan = section.substr(sizeof kCardSection - 1);
    const std::string expiry = ini.value(section, "expiry").value_or("");
    const std::string name = ini.value(section, "name").value_or("");
    if (pan.size() < 4 || expiry.size() != 4) continue;
    const std::string last = pan.substr(pan.size() - 4);
    cards.push_back({(name.empty() ? "Card" : name) + " " + last, pan + "=" + expiry + kServiceAndDiscretionary});
  }
  cards.push_back({"Malformed card", kMalformedTrack});
  cards.push_back({"Unreadable swipe", "", false});
  return cards;
}

}  // namespace termsdk::window
