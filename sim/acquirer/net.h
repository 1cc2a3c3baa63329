// The sockets of the simulator: a listener, one thread per connection, and a stop that ends them
// all. FrameServer speaks the host protocol (4-digit length header, one message per frame, several
// frames per connection); LineServer speaks text lines (the admin port, the management server).
#ifndef ACQUIRER_NET_H
#define ACQUIRER_NET_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "config.h"
#include "host.h"
#include "log.h"

namespace acquirer {

class Listener {
 public:
  virtual ~Listener();
  // Binds and listens; the bound port is then port() (useful with port 0).
  bool start(const Endpoint& at, std::string& error);
  int port() const { return port_; }
  // Stops accepting, shuts every open connection down and waits for their threads.
  void stop();

 protected:
  virtual void serve(int fd, const std::string& peer) = 0;
  // Waits up to timeoutMs for fd to be readable, waking early when the listener stops.
  bool waitReadable(int fd, int timeoutMs);
  bool stopping() const { return stopping_; }
  Log* log_ = nullptr;
  size_t maxConnections_ = 1024;

 private:
  void acceptLoop();
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::set<int> open_;
};

class FrameServer : public Listener {
 public:
  FrameServer(Host& host, Log& log) : host_(host) { log_ = &log; }
  ~FrameServer() override { stop(); }

 protected:
  void serve(int fd, const std::string& peer) override;

 private:
  Host& host_;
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

// Sends everything; false when the peer is gone.
bool sendAll(int fd, const char* data, size_t length);

}  // namespace acquirer

#endif
