/*
 * Keeps process-wide atomic counters, raised by the note functions and by the sync wrappers; a
 * caller takes counts() before some work and since() after it to get the difference.
 */
#include "core/io_counts.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace termsdk::io {
namespace {
std::atomic<long> g_syncs{0};
std::atomic<long> g_created{0};
std::atomic<long> g_tickets{0};
std::atomic<long> g_deviceReads{0};
}  // namespace

Counts counts() { return {g_syncs.load(), g_created.load(), g_tickets.load(), g_deviceReads.load()}; }

Counts since(const Counts& before) {
  Counts now = counts();
  return {now.syncs - before.syncs, now.filesCreated - before.filesCreated, now.ticketFiles - before.ticketFiles,
          now.deviceReads - before.deviceReads};
}

int sync(int fd) {
  noteSync();
  return ::fsync(fd);
}

int dataSync(int fd) {
  noteSync();
  return ::fdatasync(fd);
}

void syncFolderOf(const std::string& hostPath) {
  // A path without a slash yields an empty prefix and so "."; a folder that cannot be opened is
  // skipped, neither synced nor counted.
  std::string dir = hostPath.substr(0, hostPath.find_last_of('/') + 1);
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  sync(dfd);
  ::close(dfd);
}

void noteFileCreated() { ++g_created; }
void noteTicketFile() {
  // A ticket file also counts as a created file, so ticketFiles never exceeds filesCreated.
  ++g_created;
  ++g_tickets;
}
void noteSync() { ++g_syncs; }
void noteDeviceRead() { ++g_deviceReads; }

}  // namespace termsdk::io
