// Running the project's programs from tests as their users do, without a shell: paytool above all,
// and acquirer-sim's report commands. Arguments go through as they are (no quoting, no globbing).
#ifndef PAYTERM_TEST_TOOL_RUN_H
#define PAYTERM_TEST_TOOL_RUN_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace paytest {

struct ToolRun {
  int status = -1;   // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
  // Both streams, as a person sees them on a terminal (standard output first).
  std::string all() const { return out + err; }
};

// Runs a program with the arguments and the given standard input.
inline ToolRun runProgram(const std::string& path, const std::vector<std::string>& args,
                          const std::string& input = "") {
  // A program that ends before reading all its input must not take the test down with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  ToolRun run;
  int in[2], out[2], err[2];
  if (pipe(in) != 0) return run;
  if (pipe(out) != 0 || pipe(err) != 0) {
    run.err = "pipe failed";
    return run;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<std::string> copy = args;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Feed the input and drain both outputs together, so that neither side blocks on a full pipe.
  size_t written = 0;
  if (input.empty()) close(in[1]), in[1] = -1;
  else fcntl(in[1], F_SETFL, O_NONBLOCK);
  bool outOpen = true, errOpen = true;
  char buffer[4096];
  while (outOpen || errOpen) {
    pollfd fds[3] = {{out[0], static_cast<short>(outOpen ? POLLIN : 0), 0},
                     {err[0], static_cast<short>(errOpen ? POLLIN : 0), 0},
                     {in[1], static_cast<short>(in[1] >= 0 ? POLLOUT : 0), 0}};
    if (poll(fds, 3, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      else (i == 0 ? outOpen : errOpen) = false;
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) close(in[1]), in[1] = -1;
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The paytool of this build.
inline std::string paytoolPath() { return PAYTERM_PAYTOOL; }

inline ToolRun paytool(const std::vector<std::string>& args, const std::string& input = "") {
  return runProgram(paytoolPath(), args, input);
}

// The blank-separated words of a line, for tables of cases that write a command line as one text.
inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace paytest

#endif
