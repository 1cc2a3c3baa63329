// The host reads and writes tagged elements with the terminal's own code, so both ends of the line
// agree on the format and its bounds.
#include "tagged.h"

#include <cstring>

#include "host/private_data.h"

namespace acquirer {

static_assert(kMaxElements == MAX_TAGGED_ELEMENTS, "the host reads as many elements as the terminal");

std::vector<Element> readElements(const std::string& text) {
  TaggedElement elements[MAX_TAGGED_ELEMENTS];
  // A field that carries a NUL ends there, as it does for the terminal.
  int count = unpackTaggedElements(text.c_str(), elements);
  std::vector<Element> out;
  for (int i = 0; i < count; ++i) out.push_back({elements[i].tag, elements[i].value});
  return out;
}

const std::string* findElement(const std::vector<Element>& elements, const char* tag) {
  for (const auto& e : elements)
    if (e.tag == tag) return &e.value;
  return nullptr;
}

bool appendElement(std::string& text, const char* tag, const std::string& value) {
  if (value.empty() || value.size() > 99) return false;
  TaggedElement e{};
  e.length = static_cast<int32_t>(value.size());
  std::memcpy(e.tag, tag, 3);
  std::memcpy(e.value, value.data(), value.size());
  char packed[5 + 99 + 1] = "";
  if (packTaggedElements(&e, 1, packed, sizeof packed) != 0) return false;
  text += packed;
  return true;
}

}  // namespace acquirer
