/*
 * Narrows files and folders to owner-only modes whatever the umask. makePrivate chmods one
 * existing path and skips symbolic links. openPrivateFile forces the mode on the descriptor it
 * opens. makePrivateFolders creates missing parents first, recursing upward, then narrows each
 * folder. makeTreePrivate applies makePrivate to everything under a root.
 */
#include "core/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace termsdk {

bool makePrivate(const std::string& hostPath) {
  struct stat st;
  // A missing path counts as private; any other lstat failure returns false.
  if (::lstat(hostPath.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISLNK(st.st_mode)) return true;
  const mode_t wanted = S_ISDIR(st.st_mode) ? kPrivateFolderMode : kPrivateFileMode;
  // All 07777 bits are compared, so a 0644 file or a set-id bit gets chmod; an exact match skips
  // it.
  return (st.st_mode & 07777) == wanted || ::chmod(hostPath.c_str(), wanted) == 0;
}

int openPrivateFile(const std::string& hostPath, int flags) {
  int fd = ::open(hostPath.c_str(), flags | O_CREAT | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return -1;
  // The open mode is masked by the umask and ignored for an existing file, hence the fchmod.
  if (::fchmod(fd, kPrivateFileMode) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool makePrivateFolders(const std::string& hostPath) {
  if (hostPath.empty()) return false;
  std::error_code ec;
  fs::path path = fs::path(hostPath).lexically_normal();
  if (fs::is_directory(path, ec)) return true;
  // Only the folders made here are narrowed: a parent that existed is not ours to change.
  fs::path parent = path.parent_path();
  if (!parent.empty() && parent != path && !makePrivateFolders(parent.string())) return false;
  // An existing entry is accepted here, but the next check refuses one that is not a folder.
  if (::mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
  if (!fs::is_directory(path, ec)) return false;
  return makePrivate(path.string());
}

void makeTreePrivate(const std::string& root) {
  std::error_code ec;
  makePrivate(root);
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    makePrivate(it->path().string());
  }
}

}  // namespace termsdk
