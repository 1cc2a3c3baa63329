// The control socket server: a Unix stream socket in the terminal root, one thread accepting and
// one thread per client (a client may block in "wait" while another presses keys). Every client
// thread is joined before the server stops: after that the process may free what they read.
// No client can hold the server: every answer has a write deadline, a client silent too long is
// closed, at the cap the longest-idle client makes room, and a stop shuts down the sockets of
// clients that have not finished within a short grace.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/frontend.h"
#include "core/terminal.h"
#include "display/screen.h"
#include "display/text.h"
#include "headless/control.h"
#include "input/events.h"
#include "loader/window_loader.h"

namespace termsdk::control {
namespace {

constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxClients = 16;
// How much longer than a command's own time a client waits for its answer.
constexpr int kAnswerMarginMs = 30000;
// An answer the client does not take within this is its last: the client is closed.
constexpr int kWriteTimeoutMs = 5000;
// A client that sends nothing for this long is closed.
constexpr int kIdleTimeoutMs = 120000;
// What a stop leaves clients to finish their answers before it shuts their sockets down.
constexpr int kStopGraceMs = 300;
constexpr int kPollSliceMs = 100;

using Clock = std::chrono::steady_clock;

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

struct Client {
  int fd = -1;
  std::thread thread;
  std::atomic<bool> done{false};
  // Idle: waiting for a command line (the acceptor may close it to make room).
  std::atomic<bool> idle{true};
  std::atomic<long long> idleSinceMs{nowMs()};
  // Shut down to make room: no longer counted, never picked twice.
  std::atomic<bool> reclaimed{false};
};

struct Server {
  std::mutex lock;
  int listenFd = -1;
  std::string path;
  std::thread acceptor;
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
  // Only the acceptor adds and reaps; stopServer() takes the rest once the acceptor has ended.
  std::list<std::unique_ptr<Client>> clients;
};

// Never destroyed, for the same reason as the window: see startServer().
Server& server() {
  static Server* s = new Server;
  return *s;
}

void stopAtExit() { stopServer(); }

bool fillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size());
  return true;
}

// Sends everything by the deadline; false when the peer is gone or does not read in time.
bool writeAll(int fd, const std::string& data, int timeoutMs = kWriteTimeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs))) < 0 && errno != EINTR) return false;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void serveClient(int fd, Client* self) {
  std::string pending;
  char chunk[1024];
  while (server().running) {
    if (nowMs() - self->idleSinceMs.load() > kIdleTimeoutMs) break;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, 200);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(chunk, static_cast<size_t>(n));
    size_t nl;
    bool alive = true;
    self->idle = false;
    while (alive && (nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      alive = writeAll(fd, execute(line) + "\n");
    }
    self->idleSinceMs = nowMs();
    self->idle = true;
    if (!alive) break;
    if (pending.size() > kMaxLine) {
      writeAll(fd, "{\"ok\":false,\"error\":\"command line too long\"}\n");
      break;
    }
  }
  // The socket is closed by whoever joins this thread, so that its number is not reused while
  // the acceptor or a stop may still shut it down.
  self->done = true;
}

void reapFinished(std::list<std::unique_ptr<Client>>& clients) {
  for (auto it = clients.begin(); it != clients.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      ::close((*it)->fd);
      it = clients.erase(it);
    } else {
      ++it;
    }
  }
}

// Closes the client idle longest to make room; false when every one is running a command.
bool reclaimIdle(std::list<std::unique_ptr<Client>>& clients) {
  Client* victim = nullptr;
  for (auto& c : clients) {
    if (c->done || c->reclaimed || !c->idle) continue;
    if (!victim || c->idleSinceMs < victim->idleSinceMs) victim = c.get();
  }
  if (!victim) return false;
  // Its thread sees the end of the stream and closes its socket.
  victim->reclaimed = true;
  ::shutdown(victim->fd, SHUT_RDWR);
  return true;
}

void acceptLoop(int listenFd) {
  auto& clients = server().clients;
  while (server().running) {
    pollfd p{listenFd, POLLIN, 0};
    int ready = ::poll(&p, 1, 200);
    reapFinished(clients);
    if (ready <= 0) continue;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);  // not inherited by a reboot
    if (fd < 0) continue;
    size_t live = 0;
    for (auto& c : clients) live += c->done || c->reclaimed ? 0 : 1;
    if (live >= kMaxClients && !reclaimIdle(clients)) {
      writeAll(fd, "{\"ok\":false,\"error\":\"too many clients\"}\n", kPollSliceMs);
      ::close(fd);
      continue;
    }
    clients.push_back(std::make_unique<Client>());
    Client* client = clients.back().get();
    client->fd = fd;
    client->thread = std::thread(serveClient, fd, client);
  }
}

}  // namespace

bool startServer(const std::string& socketPath) {
  Server& s = server();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.running) return true;
  // The commands use these; building them first makes the exit handler run before they go.
  display::brushCount();
  input::scriptLeft();
  text::fontsAvailable();
  static const bool registered = std::atexit(stopAtExit) == 0;
  (void)registered;
  sockaddr_un addr;
  if (!fillAddress(socketPath, &addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(socketPath.c_str());  // a socket left by a terminal that was killed
  // Whoever can connect drives the terminal: owner only, whatever the umask. The root is private
  // already, so nobody else can reach the socket before the mode is set.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  s.listenFd = fd;
  s.path = socketPath;
  s.stopping = false;
  s.running = true;
  s.acceptor = std::thread(acceptLoop, fd);
  return true;
}

void stopServer() {
  Server& s = server();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.running) return;
  s.stopping = true;
  s.running = false;
  if (s.acceptor.joinable()) s.acceptor.join();
  ::close(s.listenFd);
  ::unlink(s.path.c_str());
  s.listenFd = -1;
  // A client in "wait" or in a key's settling sees the server stopping and answers at once; one
  // that does not take its answer has its socket shut down after the grace.
  input::enableSettleWaits(false);
  const auto grace = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
  auto allDone = [&s] {
    for (auto& client : s.clients)
      if (!client->done) return false;
    return true;
  };
  while (!allDone() && Clock::now() < grace) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (auto& client : s.clients)
    if (!client->done) ::shutdown(client->fd, SHUT_RDWR);
  for (auto& client : s.clients) {
    if (client->thread.get_id() == std::this_thread::get_id()) {
      client->thread.detach();
    } else {
      client->thread.join();
      ::close(client->fd);
    }
  }
  s.clients.clear();
  input::enableSettleWaits(true);
  s.stopping = false;
}

bool serverStopping() { return server().stopping; }

int answerTimeoutMs(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  long waitMs = 0;
  if (words.size() >= 3 && words[0] == "wait") {
    const std::string& last = words.back();
    if (!last.empty() && last.size() <= 9 && last.find_first_not_of("0123456789") == std::string::npos)
      waitMs = std::min<long>(std::stol(last), kMaxWaitMs);
  }
  return static_cast<int>(waitMs) + kAnswerMarginMs;
}

bool sendCommand(const std::string& socketPath, const std::string& line, std::string* answer,
                 std::string* error, int timeoutMs) {
  if (timeoutMs <= 0) timeoutMs = answerTimeoutMs(line);
  sockaddr_un addr;
  if (!fillAddress(socketPath, &addr)) {
    *error = "socket path too long: " + socketPath;
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("no socket: ") + std::strerror(errno);
    return false;
  }
  // A terminal whose accept queue is full would block connect and send for ever.
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = "no terminal at " + socketPath + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  bool sent = writeAll(fd, line + "\n", timeoutMs);
  answer->clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool complete = false, timedOut = false;
  char chunk[4096];
  while (sent && !complete) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;   // the deadline check above ends the loop
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const char* end = static_cast<const char*>(std::memchr(chunk, '\n', static_cast<size_t>(n)));
    answer->append(chunk, end ? static_cast<size_t>(end - chunk) : static_cast<size_t>(n));
    complete = end != nullptr;
  }
  ::close(fd);
  if (timedOut) {
    *error = "the terminal gave no answer within " + std::to_string(timeoutMs) + " ms";
    return false;
  }
  if (!sent || answer->empty()) {
    *error = "the terminal gave no answer";
    return false;
  }
  return true;
}

}  // namespace termsdk::control

namespace termsdk {

// The control socket always runs, so scripts can drive a terminal shown in a window too. The window
// module is loaded only here, when the window is asked for.
void startFrontEnds() {
  const std::string path = options().root + "/control.sock";
  if (!control::startServer(path)) postDeviceEvent("frontend", "\"error\":\"cannot open the control socket\"");
  if (!options().window) return;
  std::string why;
  const window::Entry* module = window::load(&why);
  if (!module)
    postDeviceEvent("frontend", "\"error\":\"no window could be opened; running headless\",\"detail\":\"" +
                                    jsonEscape(why) + "\"");
  else if (!module->start())
    postDeviceEvent("frontend", "\"error\":\"no window could be opened; running headless\"");
}

void stopFrontEnds() {
  if (const window::Entry* module = window::loaded()) module->stop();
  control::stopServer();
}

bool waitForPowerOn() {
  const window::Entry* module = window::loaded();
  return options().window && module && module->waitForPowerButton();
}

void cancelPowerOnWait() {
  if (const window::Entry* module = window::loaded()) module->cancelPowerWait();
}

}  // namespace termsdk
