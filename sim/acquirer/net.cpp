#include "net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace acquirer {

namespace {

constexpr int kIdleTimeoutMs = 300000;   // a terminal that keeps its link open between requests
constexpr int kFrameTimeoutMs = 10000;   // the rest of a frame once its first byte came

std::string printable(const char* data, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

bool sendAll(int fd, const char* data, size_t length) {
  size_t sent = 0;
  while (sent < length) {
    ssize_t n = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

Listener::~Listener() { stop(); }

bool Listener::start(const Endpoint& at, std::string& error) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(at.port));
  std::string host = at.host == "localhost" ? "127.0.0.1" : at.host;
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    error = "not an IPv4 address: " + at.host;
    return false;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 512) != 0) {
    error = "cannot listen on " + endpointText(at) + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  stopping_ = false;
  acceptor_ = std::thread([this] { acceptLoop(); });
  return true;
}

void Listener::acceptLoop() {
  while (!stopping_) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (stopping_) break;
      if (errno == EMFILE || errno == ENFILE) {
        log_->line(std::string("accept: ") + std::strerror(errno) + "; waiting");
        ::poll(nullptr, 0, 100);
        continue;
      }
      break;
    }
    char ip[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    std::string name = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (open_.size() >= maxConnections_) {
        log_->line(name + " refused: " + std::to_string(open_.size()) + " connections are open already");
        ::close(fd);
        continue;
      }
      open_.insert(fd);
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::thread([this, fd, name] {
      serve(fd, name);
      ::close(fd);
      std::lock_guard<std::mutex> lock(mutex_);
      open_.erase(fd);
      idle_.notify_all();
    }).detach();
  }
}

void Listener::stop() {
  if (listenFd_ < 0) return;
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  std::unique_lock<std::mutex> lock(mutex_);
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  idle_.wait(lock, [this] { return open_.empty(); });
}

bool Listener::waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (stopping_) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 500)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

namespace {

// Reads exactly length bytes: the first within firstMs, the rest within restMs. Returns the count
// read (less on time-out, end of stream or error).
template <class Wait>
size_t readFor(int fd, char* buffer, size_t length, int firstMs, int restMs, Wait wait) {
  size_t got = 0;
  while (got < length) {
    if (!wait(fd, got == 0 ? firstMs : restMs)) break;
    ssize_t n = ::recv(fd, buffer + got, length - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace

void FrameServer::serve(int fd, const std::string& peer) {
  auto wait = [this](int f, int ms) { return waitReadable(f, ms); };
  std::vector<char> body(kMaxMessage);
  for (;;) {
    char head[4];
    size_t got = readFor(fd, head, 4, kIdleTimeoutMs, kFrameTimeoutMs, wait);
    if (got == 0) return;  // the terminal hung up (or stayed silent too long)
    if (got < 4) {
      log_->line(peer + " refused: the connection ended inside a length header ('" + printable(head, got) + "')");
      return;
    }
    bool digits = true;
    for (char c : head) digits = digits && c >= '0' && c <= '9';
    if (!digits) {
      log_->line(peer + " refused: length header '" + printable(head, 4) + "' is not four digits; connection closed");
      return;
    }
    size_t length = static_cast<size_t>((head[0] - '0') * 1000 + (head[1] - '0') * 100 + (head[2] - '0') * 10 +
                                        (head[3] - '0'));
    if (length == 0 || length > kMaxMessage) {
      log_->line(peer + " refused: length header says " + std::to_string(length) + " (1 to " +
                 std::to_string(kMaxMessage) + " allowed); connection closed");
      return;
    }
    got = readFor(fd, body.data(), length, kFrameTimeoutMs, kFrameTimeoutMs, wait);
    if (got < length) {
      log_->line(peer + " refused: truncated frame, the header says " + std::to_string(length) + " bytes and " +
                 std::to_string(got) + " came; connection closed");
      return;
    }
    Outcome outcome = host_.handle(reinterpret_cast<const std::uint8_t*>(body.data()), length, peer);
    if (outcome.kind == Outcome::Close) return;
    if (outcome.kind == Outcome::NoAnswer) continue;
    if (outcome.delayMs > 0) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(outcome.delayMs);
      while (!stopping() && std::chrono::steady_clock::now() < until) ::poll(nullptr, 0, 50);
    }
    if (!sendAll(fd, outcome.frame.data(), outcome.frame.size())) {
      log_->line(peer + " answer not delivered: the terminal hung up");
      return;
    }
  }
}

void LineServer::serve(int fd, const std::string& peer) {
  std::string buffer;
  char chunk[1024];
  for (;;) {
    size_t nl;
    while ((nl = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string answer = handler_(line);
      if (!sendAll(fd, answer.data(), answer.size()) || oneShot_) return;
    }
    if (buffer.size() > 8192) {
      log_->line(peer + " refused: a line longer than 8192 bytes; connection closed");
      return;
    }
    if (!waitReadable(fd, kIdleTimeoutMs)) return;
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace acquirer
