// A second of local time as text, formatted again only when the second changes: the host stamps
// every request, ledger row and log line, thousands a second. Keep one per thread (thread_local).
#ifndef ACQUIRER_SECOND_TEXT_H
#define ACQUIRER_SECOND_TEXT_H

#include <ctime>

namespace acquirer {

class SecondText {
 public:
  explicit SecondText(const char* format) : format_(format) {}
  const char* at(std::time_t t) {
    if (t != second_ || text_[0] == '\0') {
      std::tm tm;
      localtime_r(&t, &tm);
      if (std::strftime(text_, sizeof text_, format_, &tm) == 0) text_[0] = '\0';
      second_ = t;
    }
    return text_;
  }

 private:
  const char* format_;
  std::time_t second_ = 0;
  char text_[32] = "";
};

}  // namespace acquirer

#endif
