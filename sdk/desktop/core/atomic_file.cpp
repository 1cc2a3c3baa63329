/*
 * Replaces a file whole. The bytes go to a sibling "<path>.part", then that file is renamed over
 * the target, so a failure leaves the old file in place. The caller supplies the bytes either as a
 * fill callback or as a string, which writeAllTo streams out. Each temporary made is counted as a
 * created file. A write to the terminal's own storage asks the storage faults first.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/faults.h"
#include "core/io_counts.h"
#include "core/private_files.h"

namespace termsdk {
namespace {

constexpr const char* kTemporarySuffix = ".part";

}  // namespace

// Loops because write may take fewer than n bytes, and restarts only after EINTR; a return of 0
// counts as failure, so the loop cannot spin without progress.
bool writeAllTo(int fd, const void* data, size_t n) {
  const char* at = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t written = ::write(fd, at, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

bool writeFileAtomically(const std::string& hostPath, const FileFill& fill, const FileWrite& how,
                         std::string* reason) {
  auto fail = [reason](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  // Asked before anything is made, so that a refused write leaves nothing behind.
  if (how.home == FileHome::Terminal && faults::writeRefused(faults::Storage::File))
    return fail("storage full: " + hostPath + " not written");
  const std::string temporary = hostPath + kTemporarySuffix;
  const int fd = openPrivateFile(temporary, O_WRONLY | O_TRUNC);
  if (fd < 0) return fail("cannot create " + temporary + ": " + std::strerror(errno));
  if (how.ticket) io::noteTicketFile();
  else io::noteFileCreated();
  bool ok = fill(fd) && (!how.durable || io::sync(fd) == 0);
  // close runs even when fill or the sync failed, so the descriptor is always released; ok stays
  // on the right so it cannot short-circuit the close.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), hostPath.c_str()) == 0;
  if (!ok) {
    // The message is built before unlink, which may change errno.
    const std::string why = "cannot write " + hostPath + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return fail(why);
  }
  // The rename itself lasts only once the folder is synced.
  if (how.durable) io::syncFolderOf(hostPath);
  return true;
}

bool writeFileAtomically(const std::string& hostPath, const std::string& content, const FileWrite& how,
                         std::string* reason) {
  return writeFileAtomically(
      hostPath, [&content](int fd) { return writeAllTo(fd, content.data(), content.size()); }, how, reason);
}

}  // namespace termsdk
