// The host link of the emulated terminal: a real TCP connection to the configured host, one frame
// received at a time by its four-digit length header.
//
// Both the application thread and the link thread call in here. The mutex guards the state only;
// a connect, send or receive works on its own duplicate of the socket, so a destroy from the other
// thread never waits behind it and a closed descriptor number is never reused under its feet.
// The generation count tells an operation that the link it started on was taken down meanwhile.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <sdk.h>

#include "comm/link.h"
#include "core/faults.h"
#include "core/terminal.h"

#define LINK_TRACE(...) SdkDebugTrace("COMM", "host_link.cpp", __func__, __LINE__, __VA_ARGS__)

namespace termsdk::comm {
namespace {

constexpr int kHeaderLength = 4;
constexpr int kLanTimeoutMs = 30000;
constexpr int kSendTimeoutMs = 30000;
constexpr int kConnectSliceMs = 20;

struct Link {
  std::mutex lock;
  bool configured = false;
  LinkConfig config;
  int fd = -1;
  uint64_t generation = 0;   // moves on at every take-down
  std::string pending;       // bytes that came after the last frame
};

Link& theLink() {
  static Link link;
  return link;
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(int terminalMs) {
  return Clock::now() + std::chrono::milliseconds(std::max<int64_t>(1, realMsFor(terminalMs)));
}

int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void takeDownLocked(Link& l) {
  ++l.generation;
  if (l.fd >= 0) {
    ::shutdown(l.fd, SHUT_RDWR);
    ::close(l.fd);
  }
  l.fd = -1;
  l.pending.clear();
}

// Takes the link down when it is still the one an operation started on.
void dropIfSame(uint64_t generation) {
  Link& l = theLink();
  std::lock_guard<std::mutex> g(l.lock);
  if (l.generation == generation) takeDownLocked(l);
}

bool stillSame(uint64_t generation) {
  Link& l = theLink();
  std::lock_guard<std::mutex> g(l.lock);
  return l.generation == generation;
}

// A connection with a time-out, given up as soon as the link is taken down meanwhile. -1 when it
// could not be made.
int connectTo(const std::string& address, int port, int timeoutMs, uint64_t generation, std::string* why) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return *why = "bad address", -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return *why = std::strerror(errno), -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    *why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  const auto deadline = deadlineAfter(timeoutMs);
  pollfd p{fd, POLLOUT, 0};
  while (true) {
    int r = ::poll(&p, 1, std::min(kConnectSliceMs, msLeft(deadline)));
    if (r > 0) break;
    if (r < 0 && errno != EINTR) return *why = std::strerror(errno), ::close(fd), -1;
    if (!stillSame(generation)) return *why = "link taken down while connecting", ::close(fd), -1;
    if (msLeft(deadline) == 0) return *why = "no connection within " + std::to_string(timeoutMs) + " ms", ::close(fd), -1;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    *why = std::strerror(error ? error : errno);
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// The link's socket for one operation (a duplicate the caller closes), or -1 without a link.
int borrow(uint64_t* generation, std::string* pending = nullptr) {
  Link& l = theLink();
  std::lock_guard<std::mutex> g(l.lock);
  *generation = l.generation;
  if (l.fd < 0) return -1;
  if (pending) pending->swap(l.pending);
  return ::fcntl(l.fd, F_DUPFD_CLOEXEC, 0);
}

// Four bytes shown as they came: printable characters as they are, others as \xNN.
std::string shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}


// The frame reader of one receive: the header first, then exactly the bytes it announces.
enum class Got { Frame, TimedOut, Closed, Refused };

Got readFrame(int fd, std::string& buffer, int capacity, int timeoutMs, int cutAfter, size_t* frameLength) {
  const auto deadline = deadlineAfter(timeoutMs);
  size_t delivered = buffer.size();   // bytes of this answer the emulated line let through
  while (true) {
    if (buffer.size() >= kHeaderLength) {
      const std::string header = buffer.substr(0, kHeaderLength);
      if (header.find_first_not_of("0123456789") != std::string::npos) {
        LINK_TRACE("answer refused: header '%s' is not four digits (%zu bytes came)", shown(header).c_str(),
                   buffer.size());
        return Got::Refused;
      }
      size_t total = kHeaderLength + static_cast<size_t>(std::atoi(header.c_str()));
      if (total > static_cast<size_t>(capacity)) {
        LINK_TRACE("answer refused: header announces %zu bytes, the buffer holds %d", total - kHeaderLength,
                   capacity);
        return Got::Refused;
      }
      if (buffer.size() >= total) {
        *frameLength = total;
        return Got::Frame;
      }
    }
    if (cutAfter > 0 && delivered >= static_cast<size_t>(cutAfter)) {
      LINK_TRACE("answer cut by the device fault after %zu bytes", delivered);
      return Got::Closed;
    }
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, msLeft(deadline));
    if (r == 0) return Got::TimedOut;
    if (r < 0) {
      if (errno == EINTR) continue;
      return Got::Closed;
    }
    char chunk[2048];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n == 0) return Got::Closed;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return Got::Closed;
    }
    size_t take = static_cast<size_t>(n);
    if (cutAfter > 0) take = std::min(take, static_cast<size_t>(cutAfter) - delivered);
    buffer.append(chunk, take);
    delivered += take;
  }
}

void storeConfig(const LinkConfig& config) {
  Link& l = theLink();
  std::lock_guard<std::mutex> g(l.lock);
  l.config = config;
  l.configured = true;
}

}  // namespace

}  // namespace termsdk::comm

namespace comm = termsdk::comm;

extern "C" {

int sdkCommConfig(const unsigned char* record) {
  comm::LinkConfig config;
  std::string why;
  if (!comm::parseConfigRecord(record, &config, &why)) {
    LINK_TRACE("configuration refused: %s", why.c_str());
    return SDK_ERR;
  }
  comm::storeConfig(config);
  LINK_TRACE("%s link to %s:%d%s%s, connect time-out %d ms", config.type == SDK_COMM_LINK_GPRS ? "GPRS" : "Wi-Fi",
             config.address.c_str(), config.port, config.apn.empty() ? "" : ", APN ", config.apn.c_str(),
             config.connectTimeoutMs);
  return SDK_OK;
}

int sdkCommCreateLink(void) {
  comm::Link& l = comm::theLink();
  comm::LinkConfig config;
  bool configured;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> g(l.lock);
    config = l.config;
    configured = l.configured;
    generation = l.generation;
  }
  const int kind = comm::settingsLinkKind();
  std::string address;
  int port = 0, timeoutMs = 0;
  if (kind == comm::kLan || kind == comm::kPstn) {
    if (!comm::settingsLanHost(&address, &port)) {
      LINK_TRACE("no usable LAN address in setting.ini");
      return SDK_ERR;
    }
    timeoutMs = comm::kLanTimeoutMs;
  } else {
    if (!configured) {
      LINK_TRACE("no link configured");
      return SDK_ERR;
    }
    if (config.type == SDK_COMM_LINK_GPRS && !comm::simPresent()) {
      LINK_TRACE("GPRS link: no SIM card");
      return SDK_ERR;
    }
    if (config.type == SDK_COMM_LINK_GPRS && !comm::gprsCoverage()) {
      LINK_TRACE("GPRS link: no coverage");
      return SDK_ERR;
    }
    if (config.type == SDK_COMM_LINK_WIFI && !comm::wifiModulePresent()) {
      LINK_TRACE("Wi-Fi link: no Wi-Fi module");
      return SDK_ERR;
    }
    address = config.address;
    port = config.port;
    timeoutMs = config.connectTimeoutMs;
  }
  if (comm::connectRefused()) {
    LINK_TRACE("connection to %s:%d refused (device fault)", address.c_str(), port);
    return SDK_ERR;
  }
  if (termsdk::faults::reached(termsdk::faults::Countdown::FailConnect)) {
    LINK_TRACE("fault: connection %ld to %s:%d refused",
               termsdk::faults::counted(termsdk::faults::Countdown::FailConnect), address.c_str(), port);
    return SDK_ERR;
  }
  // The network's own set-up time (a GPRS attach), given up when the link is taken down meanwhile.
  if (int delayMs = comm::connectDelayMs()) {
    const auto until = comm::deadlineAfter(delayMs);
    while (comm::msLeft(until) > 0 && comm::stillSame(generation))
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(comm::kConnectSliceMs, comm::msLeft(until))));
  }
  std::string why;
  int fd = comm::connectTo(address, port, timeoutMs, generation, &why);
  if (fd < 0) {
    LINK_TRACE("no connection to %s:%d: %s", address.c_str(), port, why.c_str());
    return SDK_ERR;
  }
  {
    std::lock_guard<std::mutex> g(l.lock);
    if (l.generation != generation) {
      ::close(fd);
      LINK_TRACE("connection to %s:%d dropped: the link was taken down meanwhile", address.c_str(), port);
      return SDK_ERR;
    }
    if (l.fd >= 0) ::close(l.fd);
    l.fd = fd;
    l.pending.clear();
  }
  LINK_TRACE("connected to %s:%d", address.c_str(), port);
  return SDK_OK;
}

int sdkCommDestoryLink(void) {
  comm::Link& l = comm::theLink();
  std::lock_guard<std::mutex> g(l.lock);
  bool was = l.fd >= 0;
  comm::takeDownLocked(l);
  if (was) LINK_TRACE("link taken down");
  return SDK_OK;
}

int sdkCommSendData(const unsigned char* data, int length, int mode) {
  if ((!data && length > 0) || length < 0 || length > 0xFFFF) return SDK_PARA_ERR;
  uint64_t generation;
  int fd = comm::borrow(&generation);
  if (fd < 0) {
    LINK_TRACE("send of %d bytes: no link", length);
    return SDK_ERR;
  }
  // Counted before anything leaves: a cut here means the host never saw the request.
  if (termsdk::faults::reached(termsdk::faults::Countdown::CutAtSend)) {
    LINK_TRACE("fault: power cut at send %ld (%d bytes not sent)",
               termsdk::faults::counted(termsdk::faults::Countdown::CutAtSend), length);
    termsdk::faults::cutPower();
  }
  if (comm::sendFails()) {
    ::close(fd);
    LINK_TRACE("send of %d bytes failed (device fault)", length);
    return SDK_ERR;
  }
  if (termsdk::faults::reached(termsdk::faults::Countdown::FailSend)) {
    ::close(fd);
    LINK_TRACE("fault: send %ld of %d bytes failed",
               termsdk::faults::counted(termsdk::faults::Countdown::FailSend), length);
    return SDK_ERR;
  }
  const auto deadline = comm::deadlineAfter(comm::kSendTimeoutMs);
  int sent = 0;
  while (sent < length) {
    ssize_t n = ::send(fd, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, comm::msLeft(deadline)) > 0) continue;
    }
    break;
  }
  ::close(fd);
  if (sent < length) {
    LINK_TRACE("send failed after %d of %d bytes (mode %d)", sent, length, mode);
    comm::dropIfSame(generation);
    return SDK_ERR;
  }
  LINK_TRACE("sent %d bytes (mode %d)", length, mode);
  return SDK_OK;
}

int sdkCommRecvData(unsigned char* out, int capacity, int timeoutMs, int) {
  if (!out || capacity < 1) return SDK_PARA_ERR;
  uint64_t generation;
  std::string buffer;
  int fd = comm::borrow(&generation, &buffer);
  if (fd < 0) {
    LINK_TRACE("receive: no link");
    return SDK_ERR;
  }
  size_t frameLength = 0;
  comm::Got got = comm::readFrame(fd, buffer, capacity, timeoutMs, comm::answerCutAfter(), &frameLength);
  ::close(fd);
  switch (got) {
    case comm::Got::Frame: {
      // The answer is here but the application never acts on it: the host has done its part.
      if (termsdk::faults::reached(termsdk::faults::Countdown::CutAfterReceive)) {
        LINK_TRACE("fault: power cut after receive %ld (a frame of %zu bytes)",
                   termsdk::faults::counted(termsdk::faults::Countdown::CutAfterReceive), frameLength);
        termsdk::faults::cutPower();
      }
      std::memcpy(out, buffer.data(), frameLength);
      comm::Link& l = comm::theLink();
      std::lock_guard<std::mutex> g(l.lock);
      if (l.generation == generation) l.pending = buffer.substr(frameLength);
      LINK_TRACE("received a frame of %zu bytes%s", frameLength,
                 buffer.size() > frameLength ? ", more bytes kept for the next receive" : "");
      return static_cast<int>(frameLength);
    }
    case comm::Got::TimedOut:
      if (buffer.empty()) {
        LINK_TRACE("nothing came within %d ms", timeoutMs);
        return SDK_TIME_OUT;
      }
      LINK_TRACE("answer incomplete: %zu bytes came, then nothing for %d ms", buffer.size(), timeoutMs);
      break;
    case comm::Got::Closed:
      LINK_TRACE("connection closed after %zu bytes of an answer", buffer.size());
      break;
    case comm::Got::Refused:
      break;
  }
  // The stream has lost its framing: nothing after this can be trusted.
  comm::dropIfSame(generation);
  return SDK_ERR;
}

}  // extern "C"
