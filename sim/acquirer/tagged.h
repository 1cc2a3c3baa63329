// Tagged elements of fields 48 and 63 as the host sees them: "NN" (value length, two digits), a
// three-character tag, the value. Reading is bounded: an element whose length is not two digits
// 01-99 or that runs past the text ends the list, and at most kMaxElements are read.
#ifndef ACQUIRER_TAGGED_H
#define ACQUIRER_TAGGED_H

#include <string>
#include <vector>

namespace acquirer {

struct Element {
  std::string tag;
  std::string value;
};

constexpr size_t kMaxElements = 20;

std::vector<Element> readElements(const std::string& text);
// The value of the first element with this tag, or nullptr.
const std::string* findElement(const std::vector<Element>& elements, const char* tag);
// Appends one element; false (nothing appended) when the value is empty or longer than 99.
bool appendElement(std::string& text, const char* tag, const std::string& value);

}  // namespace acquirer

#endif
