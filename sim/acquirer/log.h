// The host's log: one line per request and answer, and with verbose logging the messages field by
// field (card numbers masked, PIN blocks and keys hidden by the codec's dump). The per-request lines
// are kept and written in batches (deferred, flush): one write per batch instead of one per request.
#ifndef ACQUIRER_LOG_H
#define ACQUIRER_LOG_H

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace acquirer {

// Text as a log may show it: printable ASCII and printable UTF-8 characters stay; a backslash
// becomes two; every other byte (control characters, DEL, C1 controls, bidirectional overrides,
// malformed UTF-8) becomes "\\xNN". A request can then neither forge a log line nor send control
// sequences to the terminal of whoever reads the log.
std::string escapeText(const std::string& text);

class Log {
 public:
  explicit Log(FILE* out = stderr) : out_(out) {}
  ~Log() { flush(); }
  void setVerbose(bool verbose) { verbose_ = verbose; }
  bool verbose() const { return verbose_; }
  // Writes "<time> <text>" as one line, escaped (escapeText): text may carry bytes of a request.
  void line(const std::string& text);
  // Writes "<time> <title>" and the lines below it, each escaped (so each stays one line).
  void block(const std::string& title, const std::vector<std::string>& lines);
  // Like line, but kept until the next flush (or until enough is kept to be worth a write). A line
  // written at once writes what is kept first, so lines stay in the order they were made.
  void deferred(const std::string& text);
  // Writes what is kept.
  void flush();

 private:
  FILE* out_;
  void write(const std::string& text, bool now);
  std::string kept_;
  bool verbose_ = false;
  std::mutex mutex_;
};

}  // namespace acquirer

#endif
