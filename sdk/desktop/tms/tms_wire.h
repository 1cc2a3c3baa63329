// The parameter-download exchange between the emulated terminal's management client and the
// acquirer simulator's management server, and the parameter file the client leaves for the
// application. Shared by the desktop SDK, the simulator and paytool so that all three agree.
//
// On the wire (TCP, one exchange per connection, text lines ending in "\n"):
//   client: TMS/1 FETCH serial=<serial> [terminal=<number>] [merchant=<number>]
//   server: TMS/1 OK <count>          then <count> lines "<label> <value>", then "END"
//       or: TMS/1 ERR <reason>
// A label is eight digits; a value is escaped so that it stays on its line: "%", CR, LF and every
// byte below 0x20 travel as "%XX" (two upper-case hex digits).
//
// The parameter file (all 16-bit numbers little-endian): 32 header bytes the application does not
// read, the entry count at 32, one 8-byte entry per parameter from 34 (label offset, label length
// 8, value offset, value length), then the labels and values. The application reads at most
// kParamFileLimit bytes of it, so a longer file is refused when it is built. What the entries mean
// and how a file is decoded belong to the application alone (its parameter table and decoder),
// which the toolbox uses too.
#ifndef TERMSDK_TMS_TMS_WIRE_H
#define TERMSDK_TMS_TMS_WIRE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace termsdk::tms {

constexpr size_t kParamFileLimit = 2048;
constexpr size_t kHeaderSize = 32;
constexpr size_t kTableOffset = 34;
constexpr size_t kLabelLength = 8;
constexpr size_t kMaxValueLength = 512;
// A line longer than this ends the exchange: no honest parameter comes near it.
constexpr size_t kMaxLineLength = 4 * kMaxValueLength;

struct Param {
  std::string label;   // eight digits
  std::string value;
};

struct FetchRequest {
  std::string serial;
  std::string terminal;
  std::string merchant;
};

std::string escapeValue(const std::string& value);
// False for a "%" not followed by two hex digits.
bool unescapeValue(const std::string& text, std::string& value);
bool validLabel(const std::string& label);

std::string formatRequest(const FetchRequest& request);
// False (with a reason) for a line that is not a FETCH request or has no serial.
bool parseRequest(const std::string& line, FetchRequest& request, std::string& reason);
// The whole answer, lines included.
std::string formatAnswer(const std::vector<Param>& params);
std::string formatError(const std::string& reason);

// What kind of failure ended an exchange, for a caller that tells its user in a few words.
enum class FetchProblem {
  None,
  Unreachable,   // bad address, nobody listening, no connection within the time-out
  Refused,       // the server answered TMS/1 ERR
  Cut,           // the connection closed before END
  Garbled,       // an answer that does not decode
  TimedOut,      // connected, but the answer did not come in time
};
// A few words for the terminal's screen.
const char* problemText(FetchProblem problem);

// Connects to host:port (numeric IPv4 or "localhost"), sends the request and reads the answer,
// each step bounded by timeoutMs. False with a reason on any failure, a refusal by the server
// included; problem (when given) says which kind. onConnected runs once the request is sent.
bool fetch(const std::string& host, int port, const FetchRequest& request, int timeoutMs,
           std::vector<Param>& params, std::string& reason, FetchProblem* problem = nullptr,
           const std::function<void()>& onConnected = {});

// The parameter file of a parameter set. False when a label is not eight digits, a value is longer
// than kMaxValueLength, or the file would exceed kParamFileLimit.
bool buildParamFile(const std::vector<Param>& params, std::string& file, std::string& reason);

}  // namespace termsdk::tms

#endif
