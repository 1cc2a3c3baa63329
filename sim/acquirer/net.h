// The sockets of the simulator's line ports (the admin port, the management server): a listener,
// one thread per connection (people and the management client use them a connection at a time),
// and a stop that ends them all. A listener keeps at most ServerLimits::maxConnections: at the cap,
// or when the process runs out of file descriptors, it closes an idle connection to take the new
// one, so that connections that only sit open cannot lock others out. The host port is
// FrameServer's (frame_server.h).
#ifndef ACQUIRER_NET_H
#define ACQUIRER_NET_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <map>
#include <string>
#include <thread>

#include "config.h"
#include "log.h"

namespace acquirer {

// How many connections a server keeps and how long it waits for them.
struct ServerLimits {
  size_t maxConnections = 1024;
  int idleTimeoutMs = 300000;  // a terminal may keep its link open between requests this long
  int frameTimeoutMs = 10000;  // a frame must arrive whole, first byte to last, within this
  int writeTimeoutMs = 5000;   // an answer the client does not take within this closes it
};

// Once per episode: an episode of a recurring problem ends after quietMs without it, so a flood
// gives one log line, and a problem that comes back later gives another.
class Episodes {
 public:
  explicit Episodes(int quietMs = 5000) : quietMs_(quietMs) {}
  // True when this occurrence of problem starts a new episode (and should be logged).
  bool begins(int problem);

 private:
  int quietMs_;
  std::mutex mutex_;
  std::map<int, std::chrono::steady_clock::time_point> last_;
};

class Listener {
 public:
  virtual ~Listener();
  void setLimits(const ServerLimits& limits) { limits_ = limits; }
  // Binds and listens; the bound port is then port() (useful with port 0).
  bool start(const Endpoint& at, std::string& error);
  int port() const { return port_; }
  // Stops accepting, shuts every open connection down and waits for their threads.
  void stop();

 protected:
  // What a connection is doing, so that the acceptor knows which one it may close to make room:
  // the oldest idle one, then the one whose line has been arriving longest; never one that is
  // being answered.
  enum class State { Idle, Reading, Answering };

  virtual void serve(int fd, const std::string& peer) = 0;
  void setState(int fd, State state);
  // Sends everything within limits_.writeTimeoutMs; false when the peer is gone, does not take
  // the bytes in time, or the listener stops.
  bool sendWithin(int fd, const char* data, size_t length);
  // Waits up to timeoutMs for fd to be readable, waking early when the listener stops.
  bool waitReadable(int fd, int timeoutMs);
  bool stopping() const { return stopping_; }
  Log* log_ = nullptr;
  ServerLimits limits_;

 private:
  struct Connection {
    State state = State::Idle;
    std::chrono::steady_clock::time_point since;
    bool reclaimed = false;
  };
  void acceptLoop();
  // Shuts down the connection it is best to lose (see State); false when every one is answering.
  // Called with mutex_ held.
  bool reclaimOne();
  void backOff(int ms);
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable closed_;
  std::map<int, Connection> open_;
  Episodes episodes_;
};

class LineServer : public Listener {
 public:
  // handler gets one line and returns the answer to send (lines included); oneShot closes the
  // connection after the first answer.
  LineServer(std::function<std::string(const std::string&)> handler, bool oneShot, Log& log)
      : handler_(std::move(handler)), oneShot_(oneShot) {
    log_ = &log;
  }
  ~LineServer() override { stop(); }

 protected:
  void serve(int fd, const std::string& peer) override;

 private:
  std::function<std::string(const std::string&)> handler_;
  bool oneShot_;
};

// Sends everything, blocking; false when the peer is gone. For clients: a server uses sendWithin.
bool sendAll(int fd, const char* data, size_t length);

}  // namespace acquirer

#endif
