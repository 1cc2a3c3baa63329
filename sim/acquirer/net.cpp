/*
 * Accepts IPv4 TCP connections on one acceptor thread and gives each one a detached thread that
 * runs the derived class's serve. Open connections are kept in open_ under mutex_, together with
 * their State and when they entered it. At the cap, or when accept runs out of descriptors,
 * reclaimOne shuts one down; its thread then ends and erases it and notifies closed_, which both
 * the acceptor and stop wait on. LineServer reads newline-ended lines, passes each to the handler
 * and sends the answer within the write deadline. Episodes keeps repeated accept problems to one
 * log line each. setLimits must come before start, because the threads read limits_ without the
 * lock.
 */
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
#include <system_error>
#include <vector>

namespace acquirer {

namespace {

using Clock = std::chrono::steady_clock;

// A failure of accept that is not about one connection: it is logged once per episode and the
// loop goes on after a pause. Problems are keyed by errno; these two are ours.
constexpr int kAtCap = -1;
// Both private keys are negative, so they can never collide with an errno value, which is always
// positive.
constexpr int kNoThread = -2;
constexpr int kBackOffMs = 100;
// Blocked sends wait in slices of this length, so a stop is noticed within about 100 ms.
constexpr int kSendSliceMs = 100;
// A line's answer is small: a small send buffer lets the write deadline see a client that does not
// read before megabytes pile up.
constexpr int kSendBufferBytes = 64 * 1024;

}  // namespace

// The time of the last occurrence is updated on every call, so a problem repeating every 3 s under
// the default 5000 ms stays one episode for as long as it keeps coming. With the default quiet
// time, problems at 0 s, 3 s, 7 s and 13 s log at 0 s and 13 s only.
bool Episodes::begins(int problem) {
  auto now = Clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = last_.find(problem);
  bool fresh = it == last_.end() || now - it->second > std::chrono::milliseconds(quietMs_);
  last_[problem] = now;
  return fresh;
}

// Loops over partial sends and retries EINTR; an error or a send of 0 bytes gives false.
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

// Only "localhost" is translated; any other name that is not a dotted IPv4 address fails here
// instead of being resolved.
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
  // Lets a restarted host bind its port again while connections of the previous run are still
  // closing.
  if (listenFd_ >= 0) ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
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

// Skips connections that are already reclaimed or being answered, and picks the lowest (rank,
// since). Given one idle since 10, one idle since 5 and one reading since 1, the one idle since 5
// is chosen.
bool Listener::reclaimOne() {
  auto victim = open_.end();
  // Lower ranks go first: idle, then reading.
  auto rank = [](const Connection& c) { return c.state == State::Idle ? 0 : 1; };
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    const Connection& c = it->second;
    if (c.reclaimed || c.state == State::Answering) continue;
    if (victim == open_.end()) {
      victim = it;
      continue;
    }
    const Connection& v = victim->second;
    // Among equals, the one that has been so longest.
    bool better = rank(c) != rank(v) ? rank(c) < rank(v) : c.since < v.since;
    if (better) victim = it;
  }
  if (victim == open_.end()) return false;
  // Marked so that it no longer counts as live and is not picked again while its thread is still
  // closing it.
  victim->second.reclaimed = true;
  // Its thread sees the end of the stream, closes the socket and leaves open_.
  ::shutdown(victim->first, SHUT_RDWR);
  return true;
}

void Listener::backOff(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  closed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void Listener::acceptLoop() {
  while (!stopping_) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // Blocks until a connection arrives; stop wakes it by shutting the listening socket down.
    int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) {
      int error = errno;
      // After stop the failure is the shutdown's, so it is not logged.
      if (stopping_) break;
      // The peer gave up before it was taken: nothing to do.
      if (error == EINTR || error == ECONNABORTED) continue;
      if (error == EMFILE || error == ENFILE) {
        // The connection waits in the backlog while an idle one is closed to free a descriptor.
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait ends early once a connection's finish has shrunk open_ below this count, which
        // frees a descriptor for the waiting connection.
        size_t before = open_.size();
        if (episodes_.begins(error))
          log_->line(std::string("accept: ") + std::strerror(error) + " with " + std::to_string(before) +
                     " connections open; closing idle ones to make room (logged once per episode)");
        if (reclaimOne())
          closed_.wait_for(lock, std::chrono::milliseconds(kBackOffMs),
                           [&] { return stopping_.load() || open_.size() < before; });
        else
          closed_.wait_for(lock, std::chrono::milliseconds(kBackOffMs), [this] { return stopping_.load(); });
        continue;
      }
      // Anything else (no memory, no buffers, a protocol error of one peer) may pass: the host
      // keeps listening.
      if (episodes_.begins(error))
        log_->line(std::string("accept: ") + std::strerror(error) + "; still listening (logged once per episode)");
      backOff(kBackOffMs);
      continue;
    }
    char ip[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    std::string name = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      size_t live = 0;
      // Reclaimed connections are not counted, so one that is closing does not hold its place
      // against a new one.
      for (const auto& entry : open_) live += entry.second.reclaimed ? 0 : 1;
      if (live >= limits_.maxConnections) {
        // The new connection is kept even though the reclaimed one has not yet left open_, so
        // open_ may briefly hold more entries than the cap.
        bool room = reclaimOne();
        if (episodes_.begins(kAtCap))
          log_->line(std::to_string(live) + " connections open, the most allowed: " +
                     (room ? "closing the oldest idle ones to make room (logged once per episode)"
                           : "every one is being answered, new ones are refused (logged once per episode)"));
        if (!room) {
          ::close(fd);
          continue;
        }
      }
      // Registered before its thread starts, so the thread's first setState finds it.
      open_[fd] = Connection{State::Idle, Clock::now(), false};
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
    // Every connection ends through finish, exactly once: after serve returns, or at once when no
    // thread could be made.
    auto finish = [this, fd] {
      // Closed while the lock is held, so that the acceptor never sees this descriptor number
      // reused by a new connection while it is still in open_.
      std::lock_guard<std::mutex> lock(mutex_);
      open_.erase(fd);
      ::close(fd);
      closed_.notify_all();
    };
    try {
      // The thread is detached, so stop cannot join it and instead waits for open_ to empty.
      std::thread([this, fd, name, finish] {
        serve(fd, name);
        finish();
      }).detach();
    } catch (const std::system_error& e) {
      if (episodes_.begins(kNoThread))
        log_->line(name + " refused: no thread to serve it (" + e.what() + "; logged once per episode)");
      finish();
    }
  }
}

// A second call does nothing, since listenFd_ is then -1. The order is: set stopping_, wake accept
// and any timed waits, join the acceptor, then shut every connection down and wait for all of them
// to finish. LineServer's destructor calls it before its handler is destroyed, so no thread uses
// the handler after that.
void Listener::stop() {
  if (listenFd_ < 0) return;
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_.notify_all();
  }
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  std::unique_lock<std::mutex> lock(mutex_);
  for (const auto& entry : open_) ::shutdown(entry.first, SHUT_RDWR);
  closed_.wait(lock, [this] { return open_.empty(); });
}

// since changes only when the state does, so it measures how long a connection has been in its
// present state.
void Listener::setState(int fd, State state) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(fd);
  if (it == open_.end() || it->second.state == state) return;
  it->second.state = state;
  it->second.since = Clock::now();
}

// The deadline covers the whole answer, not each chunk. Sends are non-blocking, and a full buffer
// is waited out with poll for at most 100 ms at a time.
bool Listener::sendWithin(int fd, const char* data, size_t length) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(limits_.writeTimeoutMs);
  size_t sent = 0;
  while (sent < length) {
    ssize_t n = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Rounding up means 0.3 ms left still counts as 1 ms instead of ending the send.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || stopping_) return false;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, kSendSliceMs))) < 0 && errno != EINTR) return false;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      continue;
    }
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Polls in slices of up to 500 ms, so stopping_ is seen within about half a second. A hang-up also
// counts as readable; the following recv then returns 0.
bool Listener::waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (stopping_) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 500)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

void LineServer::serve(int fd, const std::string& peer) {
  std::string buffer;
  char chunk[1024];
  // A line, like a frame, must arrive whole within the frame time from its first byte.
  Clock::time_point lineDeadline;
  for (;;) {
    size_t nl;
    // Every whole line already in the buffer is answered, even several that arrived in one recv.
    while ((nl = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      setState(fd, State::Answering);
      std::string answer = handler_(line);
      // A one-shot server returns after the first answer, and anything still buffered is dropped.
      if (!sendWithin(fd, answer.data(), answer.size()) || oneShot_) return;
      // The next line's time starts here, so bytes of it already buffered count from the end of
      // this answer.
      lineDeadline = Clock::now() + std::chrono::milliseconds(limits_.frameTimeoutMs);
    }
    // Checked only after the whole lines are taken out, so this is a partial line; one recv may
    // carry the buffer up to 1024 bytes past the limit before it is refused.
    if (buffer.size() > 8192) {
      log_->line(peer + " refused: a line longer than 8192 bytes; connection closed");
      return;
    }
    long long waitMs = limits_.idleTimeoutMs;
    if (!buffer.empty()) {
      setState(fd, State::Reading);
      waitMs = std::chrono::ceil<std::chrono::milliseconds>(lineDeadline - Clock::now()).count();
    } else {
      setState(fd, State::Idle);
    }
    // waitMs is 0 or less once a partial line has passed its deadline.
    if (waitMs <= 0 || !waitReadable(fd, static_cast<int>(waitMs))) {
      if (!buffer.empty() && !stopping())
        log_->line(peer + " refused: a line not whole within " + std::to_string(limits_.frameTimeoutMs) +
                   " ms; connection closed");
      return;
    }
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // A recv of 0 means the peer closed; a partial line left in the buffer is dropped.
    if (n <= 0) return;
    // Only a line's first byte starts its deadline.
    if (buffer.empty()) lineDeadline = Clock::now() + std::chrono::milliseconds(limits_.frameTimeoutMs);
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace acquirer
