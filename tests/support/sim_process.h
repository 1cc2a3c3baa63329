// Starting an acquirer-sim for a test: the program on free loopback ports, its log in a file, and
// the ports it took read from the one line it prints on standard output once it listens.
#ifndef PAYTERM_TEST_SIM_PROCESS_H
#define PAYTERM_TEST_SIM_PROCESS_H

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace paytest {

struct SimLaunch {
  std::vector<std::string> args;  // beyond the three loopback ports ("--ledger FILE", options)
  std::string logPath;            // standard error goes here
  bool appendLog = false;         // a restart on the same ledger logs on after the earlier run
  rlim_t openFiles = 0;           // an open-file limit for the process (0: inherited)
  int umask = -1;                 // a umask for the process (-1: inherited)
};

struct SimPorts {
  pid_t pid = -1;
  int host = 0, admin = 0, tms = 0;  // 0: the process did not say (it did not start)
};

// The port after "key" and its colon in the started line ("listen=127.0.0.1:4567 ..."); 0 when absent.
inline int simPortAfter(const std::string& line, const char* key) {
  size_t at = line.find(key);
  if (at == std::string::npos) return 0;
  size_t colon = line.find(':', at);
  return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

// Starts `program` (the acquirer-sim binary) and waits up to 10 s for the line naming its ports.
inline SimPorts launchSim(const std::string& program, const SimLaunch& launch) {
  SimPorts started;
  std::vector<std::string> args = {program, "--listen", "127.0.0.1:0", "--admin", "127.0.0.1:0", "--tms", "127.0.0.1:0"};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return started;
  started.pid = fork();
  if (started.pid == 0) {
    dup2(out[1], 1);
    FILE* log = std::fopen(launch.logPath.c_str(), launch.appendLog ? "a" : "w");
    if (log) dup2(fileno(log), 2);
    close(out[0]);
    if (launch.openFiles > 0) {
      rlimit limit{launch.openFiles, launch.openFiles};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (launch.umask >= 0) ::umask(static_cast<mode_t>(launch.umask));
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  char c;
  while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1) line += c;
  close(out[0]);
  started.host = simPortAfter(line, "listen=");
  started.admin = simPortAfter(line, "admin=");
  started.tms = simPortAfter(line, "tms=");
  return started;
}

// Sends the signal and waits for the process: its exit status, or -1 when it did not exit by
// itself (killed by the signal) or was not running. The pid is spent afterwards.
inline int stopSim(pid_t& pid, int signal = SIGTERM) {
  if (pid <= 0) return -1;
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace paytest

#endif
