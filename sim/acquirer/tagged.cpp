#include "tagged.h"

#include <cstdio>

namespace acquirer {

std::vector<Element> readElements(const std::string& text) {
  std::vector<Element> out;
  size_t p = 0;
  while (out.size() < kMaxElements && p + 5 <= text.size()) {
    char a = text[p], b = text[p + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') break;
    size_t n = static_cast<size_t>((a - '0') * 10 + (b - '0'));
    if (n == 0 || p + 5 + n > text.size()) break;
    out.push_back({text.substr(p + 2, 3), text.substr(p + 5, n)});
    p += 5 + n;
  }
  return out;
}

const std::string* findElement(const std::vector<Element>& elements, const char* tag) {
  for (const auto& e : elements)
    if (e.tag == tag) return &e.value;
  return nullptr;
}

bool appendElement(std::string& text, const char* tag, const std::string& value) {
  if (value.empty() || value.size() > 99) return false;
  char head[3];
  std::snprintf(head, sizeof head, "%02zu", value.size());
  text += head;
  text += tag;
  text += value;
  return true;
}

}  // namespace acquirer
