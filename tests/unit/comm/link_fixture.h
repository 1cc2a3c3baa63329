// The link tests' terminal: a fresh emulated terminal without a front-end, its link configured to
// a real TCP host on loopback, and the device faults of device.ini cleared before every test.
#ifndef PAYTERM_TEST_LINK_FIXTURE_H
#define PAYTERM_TEST_LINK_FIXTURE_H

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sdk.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "comm/comm.h"
#include "comm/sim_registration.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/terminal.h"
#include "display/screen.h"
#include "input/events.h"
#include "terminal_root.h"

namespace linktest {

// The stop flag of the host whose script runs on this thread.
inline thread_local const std::atomic<bool>* hostStopping = nullptr;

// A host on loopback: accepts connections one after another and runs the script on each; the
// connection is closed when the script returns.
class LoopbackHost {
 public:
  using Script = std::function<void(int fd)>;
  explicit LoopbackHost(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHost() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }
  int accepted() const { return accepted_; }
  bool stopping() const { return stop_; }

 private:
  void serve() {
    hostStopping = &stop_;
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      script_(fd);
      ::close(fd);
    }
  }
  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

inline void sendText(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
inline void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Reads one framed request (header and body) from the terminal; empty when none came.
inline std::string readRequest(int fd, int waitMs = 2000) {
  std::string got;
  size_t want = 4;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return "";
    char buf[1024];
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, want - got.size()), 0);
    if (n <= 0) return "";
    got.append(buf, static_cast<size_t>(n));
    if (got.size() == 4) want = 4 + static_cast<size_t>(std::atoi(got.c_str()));
  }
  return got;
}

// Waits for the terminal to close its side (or the host to stop).
inline void untilClosed(int fd) {
  char buf[256];
  while (!hostStopping || !*hostStopping) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, 20);
    if (r < 0) return;
    if (r > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
  }
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    for (const char* key : {"ConnectRefused", "SendFails", "AnswerCutAfter", "ConnectDelayMs", "FailConnectAt",
                            "FailConnectTimes", "FailSendAt", "FailSendTimes"})
      termsdk::setDeviceValue("LINK", key, "0");
    termsdk::setDeviceValue("GPRS", "Coverage", "1");
    termsdk::setDeviceValue("WIFI", "Module", "1");
    termsdk::setDeviceValue("SIM", "Present", "1");
    termsdk::setDeviceValue("SIM", "Swapped", "0");
    termsdk::setDeviceValue("SIM", "ICCID", "8998235000123456789");
    termsdk::setDeviceValue("SIM", "IMSI", "432350123456789");
    readUiMsgFile();
    readSettingFile();
    setting.HostConnectionType = LINK_GPRS;
    setting.SupportSimCardRegister = 0;
    currentSimCardId[0] = '\0';
    currentSimCardIdLen = 0;
    connectionWanted = 1;
    connectionStatus = CONNECTION_NONE;
    termsdk::input::clearAll();
    termsdk::display::reset();
  }
  void TearDown() override { remoteDisconnectX(); }

  // The GPRS link of setting.ini pointed at a host.
  void gprsTo(const char* address, int port) {
    addIniKeyValue(FILE_SETTING, "MISC", "HostConnectionType", "0");
    addIniKeyValue(FILE_SETTING, "GPRS", "GprsIp", address);
    addIniKeyValue(FILE_SETTING, "GPRS", "GprsPort", std::to_string(port).c_str());
    readSettingFile();
    setting.HostConnectionType = LINK_GPRS;
    setting.SupportSimCardRegister = 0;
    ASSERT_EQ(gprsSetup(), 1);
  }
  void gprsTo(const LoopbackHost& host) { gprsTo("127.0.0.1", host.port()); }
};

}  // namespace linktest

#endif
