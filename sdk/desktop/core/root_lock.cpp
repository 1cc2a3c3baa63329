// The root's lock file: an flock that the kernel drops when the holder ends, however it ends, and
// the holder's process id written inside for the message a second terminal shows.
#include "core/root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace termsdk {

bool lockRoot(const std::string& root, std::string* error) {
  const std::string path = root + "/terminal.lock";
  // Close-on-exec: a reboot re-executes the program, which takes the lock again as a new holder.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0600);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int why = errno;
    char holder[32] = "";
    ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
    holder[n > 0 ? n : 0] = '\0';
    holder[std::strcspn(holder, "\n")] = '\0';
    ::close(fd);
    if (why != EWOULDBLOCK) {
      *error = "cannot lock " + path + ": " + std::strerror(why);
      return false;
    }
    *error = "another terminal" + (*holder ? " (process " + std::string(holder) + ")" : std::string()) +
             " is running on the terminal root " + root + "; stop it or give another --root";
    return false;
  }
  // Without the process id the lock holds all the same; only a second terminal's message is poorer.
  std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  return true;   // fd stays open for the life of the process: closing it would drop the lock
}

}  // namespace termsdk
