// The control socket server: a Unix stream socket in the terminal root, one thread accepting and
// one thread per client (a client may block in "wait" while another presses keys).
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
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
#ifdef TERMSDK_HAVE_SDL2
#include "window/window.h"
#endif

namespace termsdk::control {
namespace {

constexpr size_t kMaxLine = 4096;
constexpr int kMaxClients = 16;

struct Server {
  std::mutex lock;
  int listenFd = -1;
  std::string path;
  std::thread acceptor;
  std::atomic<bool> running{false};
  std::atomic<int> clients{0};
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

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void serveClient(int fd) {
  std::string pending;
  char chunk[1024];
  while (server().running) {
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
    while (alive && (nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      alive = writeAll(fd, execute(line) + "\n");
    }
    if (!alive) break;
    if (pending.size() > kMaxLine) {
      writeAll(fd, "{\"ok\":false,\"error\":\"command line too long\"}\n");
      break;
    }
  }
  ::close(fd);
  --server().clients;
}

void acceptLoop(int listenFd) {
  while (server().running) {
    pollfd p{listenFd, POLLIN, 0};
    int ready = ::poll(&p, 1, 200);
    if (ready <= 0) continue;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);  // not inherited by a reboot
    if (fd < 0) continue;
    if (server().clients >= kMaxClients) {
      writeAll(fd, "{\"ok\":false,\"error\":\"too many clients\"}\n");
      ::close(fd);
      continue;
    }
    ++server().clients;
    std::thread(serveClient, fd).detach();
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
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  s.listenFd = fd;
  s.path = socketPath;
  s.running = true;
  s.acceptor = std::thread(acceptLoop, fd);
  return true;
}

void stopServer() {
  Server& s = server();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.running) return;
  s.running = false;
  if (s.acceptor.joinable()) s.acceptor.join();
  ::close(s.listenFd);
  ::unlink(s.path.c_str());
  s.listenFd = -1;
}

bool sendCommand(const std::string& socketPath, const std::string& line, std::string* answer,
                 std::string* error) {
  sockaddr_un addr;
  if (!fillAddress(socketPath, &addr)) {
    *error = "socket path too long: " + socketPath;
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = "no terminal at " + socketPath + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  bool sent = writeAll(fd, line + "\n");
  answer->clear();
  char c;
  while (sent) {
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    answer->push_back(c);
  }
  ::close(fd);
  if (!sent || answer->empty()) {
    *error = "the terminal gave no answer";
    return false;
  }
  return true;
}

}  // namespace termsdk::control

namespace termsdk {

// The control socket always runs, so scripts can drive a terminal shown in a window too.
void startFrontEnds() {
  const std::string path = options().root + "/control.sock";
  if (!control::startServer(path)) postDeviceEvent("frontend", "\"error\":\"cannot open the control socket\"");
#ifdef TERMSDK_HAVE_SDL2
  if (options().window && !window::start())
    postDeviceEvent("frontend", "\"error\":\"no window could be opened; running headless\"");
#endif
}

void stopFrontEnds() {
#ifdef TERMSDK_HAVE_SDL2
  window::stop();
#endif
  control::stopServer();
}

}  // namespace termsdk
