// The management exchange and the parameter file: see tms_wire.h.
#include "tms/tms_wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace termsdk::tms {

namespace {

// Gives the value of one hex digit in either case, and -1 for any other character, which
// unescapeValue uses to reject a bad escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Writes the low 16 bits of value at out[at], low byte first (300 becomes 0x2C then 0x01). out
// must already reach at + 2, so buildParamFile sizes the file before filling it.
void putLe16(std::string& out, size_t at, size_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A socket closed on every path.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

// Polls one descriptor and retries when a signal interrupts, each retry getting the full timeoutMs
// again. It returns true only when the descriptor became ready, and false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int r;
  do r = ::poll(&p, 1, timeoutMs);
  while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

// "%" is escaped too, so a literal percent is never read back as an escape: "50%" travels as
// "50%25" and a tab as "%09". Bytes from 0x80 up pass unchanged.
std::string escapeValue(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (c == '%' || c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// value is cleared first and filled as the text is read, so on failure it holds whatever decoded
// before the bad escape. A trailing "%" or "%4" fails, and lower-case hex digits are accepted.
bool unescapeValue(const std::string& text, std::string& value) {
  value.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      value += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    value += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Exactly kLabelLength ASCII digits; a sign, blank or letter fails.
bool validLabel(const std::string& label) {
  if (label.size() != kLabelLength) return false;
  for (char c : label)
    if (c < '0' || c > '9') return false;
  return true;
}

// Empty optional fields are left out. Values are written unescaped, and parseRequest splits words
// at blanks.
std::string formatRequest(const FetchRequest& request) {
  std::string line = "TMS/1 FETCH serial=" + request.serial;
  if (!request.terminal.empty()) line += " terminal=" + request.terminal;
  if (!request.merchant.empty()) line += " merchant=" + request.merchant;
  return line + "\n";
}

// The request is reset only once the first two words match. Unknown keys are skipped, and a
// repeated key keeps its last value.
bool parseRequest(const std::string& line, FetchRequest& request, std::string& reason) {
  std::istringstream in(line);
  std::string magic, verb, word;
  in >> magic >> verb;
  if (magic != "TMS/1" || verb != "FETCH") {
    reason = "not a TMS/1 FETCH request";
    return false;
  }
  request = FetchRequest{};
  while (in >> word) {
    size_t eq = word.find('=');
    if (eq == std::string::npos) {
      reason = "malformed word '" + word + "'";
      return false;
    }
    std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key == "serial") request.serial = value;
    else if (key == "terminal") request.terminal = value;
    else if (key == "merchant") request.merchant = value;
  }
  if (request.serial.empty()) {
    reason = "no serial number";
    return false;
  }
  return true;
}

// The count in the first line equals the number of parameter lines, which fetch checks when it
// reaches END.
std::string formatAnswer(const std::vector<Param>& params) {
  std::string out = "TMS/1 OK " + std::to_string(params.size()) + "\n";
  for (const auto& p : params) out += p.label + " " + escapeValue(p.value) + "\n";
  return out + "END\n";
}

std::string formatError(const std::string& reason) { return "TMS/1 ERR " + escapeValue(reason) + "\n"; }

const char* problemText(FetchProblem problem) {
  switch (problem) {
    case FetchProblem::None: return "";
    case FetchProblem::Unreachable: return "server unreachable";
    case FetchProblem::Refused: return "refused by server";
    case FetchProblem::Cut: return "answer cut short";
    case FetchProblem::Garbled: return "answer not readable";
    case FetchProblem::TimedOut: return "no answer in time";
  }
  return "";
}

// problem starts as Unreachable, so every failure before the request is fully sent reports
// Unreachable, the one kind for which sdkSysTravelManage tries its next server.
bool fetch(const std::string& host, int port, const FetchRequest& request, int timeoutMs,
           std::vector<Param>& params, std::string& reason, FetchProblem* problemOut,
           const std::function<void()>& onConnected) {
  FetchProblem ignored;
  FetchProblem& problem = problemOut ? *problemOut : ignored;
  problem = FetchProblem::Unreachable;
  params.clear();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // No name lookup: anything other than "localhost" must already be dotted IPv4.
  std::string numeric = host == "localhost" ? "127.0.0.1" : host;
  if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, numeric.c_str(), &addr.sin_addr) != 1) {
    reason = "bad server address " + host + ":" + std::to_string(port);
    return false;
  }
  Socket s;
  // The socket is non-blocking, so connect, each send and each recv can be bounded by waitFor.
  s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s.fd < 0) {
    reason = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // A connect that succeeds at once skips the wait. Otherwise the socket must turn writable in
  // time, and SO_ERROR then gives the real outcome.
  if (::connect(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS || !waitFor(s.fd, POLLOUT, timeoutMs)) {
      reason = "cannot connect to " + host + ":" + std::to_string(port);
      return false;
    }
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      reason = "cannot connect to " + host + ":" + std::to_string(port) + ": " + std::strerror(err);
      return false;
    }
  }
  std::string out = formatRequest(request);
  size_t sent = 0;
  // The loop covers partial sends. MSG_NOSIGNAL turns a peer that has closed into an error return
  // instead of SIGPIPE.
  while (sent < out.size()) {
    if (!waitFor(s.fd, POLLOUT, timeoutMs)) {
      reason = "time-out sending the request";
      return false;
    }
    ssize_t n = ::send(s.fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      reason = std::string("send: ") + std::strerror(errno);
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  if (onConnected) onConnected();
  // From here on, any failure not given its own kind counts as an answer that does not decode.
  problem = FetchProblem::Garbled;

  std::string buffer;
  std::vector<std::string> lines;
  bool done = false;
  size_t expected = 0;
  bool headerSeen = false;
  // Complete lines already in buffer are consumed before more is read, so one recv holding several
  // lines is handled in a single pass.
  while (!done) {
    size_t nl;
    while ((nl = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!headerSeen) {
        headerSeen = true;
        // "TMS/1 ERR " is ten characters, so substr(10) is the escaped reason. An escape error is
        // ignored and keeps whatever text decoded.
        if (line.rfind("TMS/1 ERR", 0) == 0) {
          std::string text;
          unescapeValue(line.size() > 10 ? line.substr(10) : "", text);
          reason = "server refused: " + text;
          problem = FetchProblem::Refused;
          return false;
        }
        if (line.rfind("TMS/1 OK ", 0) != 0) {
          reason = "not a TMS/1 answer";
          return false;
        }
        char* end = nullptr;
        // The count starts after "TMS/1 OK " (nine characters) and must run to the end of the
        // line: "TMS/1 OK 3" gives 3, and "TMS/1 OK 3x" or a count above 10000 is refused.
        unsigned long count = std::strtoul(line.c_str() + 9, &end, 10);
        if (end == line.c_str() + 9 || *end != '\0' || count > 10000) {
          reason = "bad parameter count in '" + line + "'";
          return false;
        }
        expected = count;
        continue;
      }
      // Bytes after END are never examined, and END is the only successful exit.
      if (line == "END") {
        if (params.size() != expected) {
          reason = "answer announced " + std::to_string(expected) + " parameters and carried " +
                   std::to_string(params.size());
          return false;
        }
        done = true;
        break;
      }
      // A line without a blank makes the whole line the label with an empty value.
      size_t sp = line.find(' ');
      Param p;
      p.label = line.substr(0, sp);
      if (!validLabel(p.label) ||
          !unescapeValue(sp == std::string::npos ? "" : line.substr(sp + 1), p.value)) {
        reason = "malformed parameter line '" + line + "'";
        return false;
      }
      params.push_back(std::move(p));
    }
    if (done) break;
    // At this point buffer holds only an unfinished line, so its size is that line's length so
    // far.
    if (buffer.size() > kMaxLineLength) {
      reason = "answer line too long";
      return false;
    }
    // The time-out applies to each wait, not to the whole answer, so a slow steady sender may take
    // longer than timeoutMs in total.
    if (!waitFor(s.fd, POLLIN, timeoutMs)) {
      reason = "time-out waiting for the answer";
      problem = FetchProblem::TimedOut;
      return false;
    }
    char chunk[4096];
    ssize_t n = ::recv(s.fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      reason = "connection closed before the answer was complete";
      problem = FetchProblem::Cut;
      return false;
    }
    buffer.append(chunk, static_cast<size_t>(n));
  }
  problem = FetchProblem::None;
  return true;
}

// Example: two parameters with values of 3 and 5 bytes give dataStart 34 + 16 = 50 and total 50 +
// 8 + 3 + 8 + 5 = 74.
bool buildParamFile(const std::vector<Param>& params, std::string& file, std::string& reason) {
  size_t dataStart = kTableOffset + 8 * params.size();
  size_t total = dataStart;
  for (const auto& p : params) {
    if (!validLabel(p.label)) {
      reason = "label '" + p.label + "' is not eight digits";
      return false;
    }
    if (p.value.size() > kMaxValueLength) {
      reason = "value of " + p.label + " is longer than " + std::to_string(kMaxValueLength);
      return false;
    }
    total += kLabelLength + p.value.size();
  }
  // Keeping total within kParamFileLimit also keeps every offset and length within the 16 bits
  // putLe16 writes.
  if (total > kParamFileLimit) {
    reason = "the parameter file would be " + std::to_string(total) + " bytes; the terminal reads " +
             std::to_string(kParamFileLimit);
    return false;
  }
  // The file is zero-filled, so header bytes after the magic text stay zero.
  file.assign(total, '\0');
  static const char kMagic[] = "payterm parameter set";
  // The magic text is copied without its terminating NUL.
  std::memcpy(&file[0], kMagic, sizeof kMagic - 1);
  // The entry count goes at offset 32, right after the kHeaderSize header bytes.
  putLe16(file, 32, params.size());
  size_t at = dataStart;
  for (size_t i = 0; i < params.size(); ++i) {
    size_t entry = kTableOffset + 8 * i;
    // Continuing the example, entry 0 at 34 gets label offset 50, length 8, value offset 58 and
    // length 3. Entry 1 at 42 gets label offset 61 and value offset 69 with length 5.
    putLe16(file, entry, at);
    putLe16(file, entry + 2, kLabelLength);
    std::memcpy(&file[at], params[i].label.data(), kLabelLength);
    at += kLabelLength;
    putLe16(file, entry + 4, at);
    putLe16(file, entry + 6, params[i].value.size());
    std::memcpy(&file[at], params[i].value.data(), params[i].value.size());
    at += params[i].value.size();
  }
  return true;
}

}  // namespace termsdk::tms
