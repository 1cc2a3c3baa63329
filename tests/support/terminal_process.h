// A payterm process in its own temporary terminal root, driven through the control socket. The
// root is removed with the object unless the test has failed.
#ifndef PAYTERM_TEST_TERMINAL_PROCESS_H
#define PAYTERM_TEST_TERMINAL_PROCESS_H

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "headless/control.h"
#include "temp_dir.h"

namespace paytest {

class TerminalProcess {
 public:
  explicit TerminalProcess(std::string binary) : binary_(std::move(binary)), root_(dir_.path()) {
    mkdir((root_ + "/mtd0").c_str(), 0755);
    mkdir((root_ + "/mtd0/res").c_str(), 0755);
  }
  ~TerminalProcess() { stop(); }

  const std::string& root() const { return root_; }
  pid_t pid() const { return pid_; }

  // A file placed in the root before start is kept (the root is never overwritten by seeding).
  void writeFile(const std::string& relative, const std::string& text) {
    std::ofstream(root_ + "/" + relative, std::ios::trunc) << text;
  }
  std::string readFile(const std::string& relative) const {
    std::ifstream in(root_ + "/" + relative);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void start(double timeScale, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {binary_, "--root", root_, frontEnd, "--time-scale",
                                     std::to_string(timeScale)};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary_.c_str(), argv.data());
      _exit(127);
    }
  }

  // Sends one control command; waits for the socket to come up (start and reboot) first.
  std::string command(const std::string& line, int waitSocketMs = 15000) {
    std::string answer, error;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitSocketMs);
    while (!termsdk::control::sendCommand(root_ + "/control.sock", line, &answer, &error)) {
      if (std::chrono::steady_clock::now() > deadline) return "{\"ok\":false,\"error\":\"" + error + "\"}";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return answer;
  }

  // True when the process has ended; its exit status in *status.
  bool exited(int* status, int waitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    do {
      int s = 0;
      pid_t r = waitpid(pid_, &s, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        if (status) *status = s;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // "--window" opens the window on the display of the environment (the control socket runs too).
  std::string frontEnd = "--headless";

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  std::string binary_;
  TempDir dir_{"payterm-e2e"};
  std::string root_;
  pid_t pid_ = -1;
};

}  // namespace paytest

#endif
