// The window's card menu: every test card of the acquirer's configuration (its [card.PAN]
// sections), by name, and cards a reader cannot take.
#ifndef TERMSDK_FRONTENDS_WINDOW_CARDS_H
#define TERMSDK_FRONTENDS_WINDOW_CARDS_H

#include <string>
#include <vector>

namespace termsdk::window {

struct TestCard {
  std::string label;     // what the menu shows
  std::string track2;
  bool readable = true;  // false: a swipe the reader could not read at all
};

// The cards of the configuration file at hostPath, in its order, then a malformed track and an
// unreadable swipe. A card's label is its "name" key, or its number's last digits without one.
std::vector<TestCard> testCards(const std::string& hostPath);

}  // namespace termsdk::window

#endif
