// The texts of the message file a terminal is seeded with, for scenarios that wait for a screen.
#ifndef PAYTERM_TEST_UI_MESSAGE_H
#define PAYTERM_TEST_UI_MESSAGE_H

#include <fstream>
#include <string>

namespace paytest {

// Message number's text in English or Persian, as res/uimsg.ini holds it; empty when missing.
inline std::string uiMessage(int number, bool english) {
  std::ifstream in(std::string(PAYTERM_SOURCE_DIR) + "/res/uimsg.ini");
  std::string line, section = "[" + std::to_string(number) + "]";
  bool inside = false;
  const std::string key = english ? "English=" : "Farsi=";
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == section;
    else if (inside && line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return "";
}

}  // namespace paytest

#endif
