// A hostile line between a terminal and its host: a TCP relay on loopback that passes each request
// on and hands the host's answer to a rule that may change it before the terminal reads it, or
// that answers a request itself without passing it on. Frames are the dialect's: four ASCII
// digits of length, then the message; the rules see and return messages without the header.
#ifndef PAYTERM_TEST_ANSWER_RELAY_H
#define PAYTERM_TEST_ANSWER_RELAY_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace paytest {

class AnswerRelay {
 public:
  // The answer the terminal gets for a request and the host's answer to it.
  using Alter = std::function<std::string(const std::string& request, const std::string& answer)>;
  // True (with the answer) to answer a request without passing it to the host.
  using Forge = std::function<bool(const std::string& request, std::string& answer)>;

  AnswerRelay(int hostPort, Alter alter, Forge forge = nullptr)
      : hostPort_(hostPort), alter_(std::move(alter)), forge_(std::move(forge)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(0);
    socklen_t length = sizeof addr;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 8) != 0) return;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length);
    port = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accepting(); });
  }
  ~AnswerRelay() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::thread& t : workers_) t.join();
    close(listen_);
  }
  AnswerRelay(const AnswerRelay&) = delete;
  AnswerRelay& operator=(const AnswerRelay&) = delete;

  int port = 0;

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    return addr;
  }
  // Waits for fd to be readable while the relay runs; false when it stops or the peer hangs up.
  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      int n = poll(&p, 1, 50);
      if (n > 0) return true;
      if (n < 0) return false;
    }
    return false;
  }
  bool readExactly(int fd, std::string& out, size_t length) {
    out.clear();
    char buffer[1024];
    while (out.size() < length) {
      if (!readable(fd)) return false;
      size_t want = length - out.size() < sizeof buffer ? length - out.size() : sizeof buffer;
      ssize_t n = recv(fd, buffer, want, 0);
      if (n <= 0) return false;
      out.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  bool readMessage(int fd, std::string& message) {
    std::string header;
    if (!readExactly(fd, header, 4)) return false;
    for (char c : header)
      if (c < '0' || c > '9') return false;
    return readExactly(fd, message, static_cast<size_t>(std::stoi(header)));
  }
  static bool sendMessage(int fd, const std::string& message) {
    char header[8];
    std::snprintf(header, sizeof header, "%04zu", message.size());
    std::string frame = std::string(header, 4) + message;
    return send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
  }

  void accepting() {
    while (readable(listen_)) {
      int terminal = accept(listen_, nullptr, nullptr);
      if (terminal < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      workers_.emplace_back([this, terminal] { serve(terminal); });
    }
  }
  // One connection of the terminal: the host is reached only for a request that is passed on.
  void serve(int terminal) {
    int host = -1;
    std::string request, answer;
    while (readMessage(terminal, request)) {
      if (!(forge_ && forge_(request, answer))) {
        if (host < 0) {
          host = socket(AF_INET, SOCK_STREAM, 0);
          sockaddr_in addr = loopback(hostPort_);
          if (connect(host, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;
        }
        if (!sendMessage(host, request) || !readMessage(host, answer)) break;
        answer = alter_(request, answer);
      }
      if (!sendMessage(terminal, answer)) break;
    }
    if (host >= 0) close(host);
    close(terminal);
  }

  int hostPort_;
  Alter alter_;
  Forge forge_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};

}  // namespace paytest

#endif
