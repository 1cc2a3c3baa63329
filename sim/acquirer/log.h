// The host's log: one line per request and answer, and with verbose logging the messages field by
// field (card numbers masked, PIN blocks and keys hidden by the codec's dump).
#ifndef ACQUIRER_LOG_H
#define ACQUIRER_LOG_H

#include <cstdio>
#include <mutex>
#include <string>

namespace acquirer {

class Log {
 public:
  explicit Log(FILE* out = stderr) : out_(out) {}
  void setVerbose(bool verbose) { verbose_ = verbose; }
  bool verbose() const { return verbose_; }
  // Writes "<time> <text>" as one line. Control characters (they may come from a request) are
  // written as '?', so that a request cannot forge log lines.
  void line(const std::string& text);
  // Writes "<time> <title>" and the text below it as it is (message dumps made by the codec).
  void block(const std::string& title, const std::string& text);

 private:
  FILE* out_;
  void write(const std::string& text);
  bool verbose_ = false;
  std::mutex mutex_;
};

}  // namespace acquirer

#endif
