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
  // Writes "<time> <text>" as one line.
  void line(const std::string& text);

 private:
  FILE* out_;
  bool verbose_ = false;
  std::mutex mutex_;
};

}  // namespace acquirer

#endif
