// File access on terminal paths.
#include <sdk.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/faults.h"
#include "core/private_files.h"
#include "core/io_counts.h"
#include "core/terminal.h"

extern "C" {

// Answers 1 only when the path maps into the root and names an existing regular file; a folder, an
// unmappable path or a null path all give 0, never an error code.
int sdkAccessFile(const char* path) {
  if (!path) return 0;
  std::string host = termsdk::mapPath(path);
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int sdkReadFile(const char* path, unsigned char* out, int offset, int* length) {
  if (!path || !out || !length || *length < 0 || offset < 0) return SDK_PARA_ERR;
  std::string host = termsdk::mapPath(path);
  // The fault countdown is checked after mapping and before opening, so an injected failure
  // answers SDK_ERR even for a file that exists.
  if (termsdk::faults::reached(termsdk::faults::Countdown::FailFile)) return SDK_ERR;
  int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SDK_ERR;
  // pread reads at most *length bytes starting at offset, without moving any file position; past
  // the end it reads 0 bytes, and *length is overwritten with the count read, so a short file
  // still answers SDK_FILE_OK.
  ssize_t n = ::pread(fd, out, static_cast<size_t>(*length), offset);
  ::close(fd);
  if (n < 0) return SDK_ERR;
  *length = static_cast<int>(n);
  return SDK_FILE_OK;
}

int sdkWriteFile(const char* path, const unsigned char* data, int offset, int length) {
  if (!path || (!data && length > 0) || length < 0 || offset < 0) return SDK_PARA_ERR;
  std::string host = termsdk::mapPath(path);
  int fd = host.empty() ? -1 : termsdk::openPrivateFile(host, O_WRONLY);
  if (fd < 0) return SDK_ERR;
  // A zero length writes nothing but the file must still open and sync; any other length succeeds
  // only if all of it was written and the sync returned 0.
  ssize_t n = length > 0 ? ::pwrite(fd, data, static_cast<size_t>(length), offset) : 0;
  bool ok = n == length && termsdk::io::sync(fd) == 0;
  ::close(fd);
  return ok ? SDK_FILE_OK : SDK_ERR;
}

int sdkGetFileSize(const char* path) {
  if (!path) return SDK_PARA_ERR;
  std::string host = termsdk::mapPath(path);
  struct stat st;
  // Unlike sdkAccessFile, any entry that stat finds gives its st_size, not only regular files.
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return SDK_ERR;
  return static_cast<int>(st.st_size);
}

int sdkDelFile(const char* path) {
  if (!path) return SDK_PARA_ERR;
  std::string host = termsdk::mapPath(path);
  // Same injected failure as in sdkReadFile, checked before anything is unlinked.
  if (termsdk::faults::reached(termsdk::faults::Countdown::FailFile)) return SDK_ERR;
  return !host.empty() && ::unlink(host.c_str()) == 0 ? SDK_OK : SDK_ERR;
}

}  // extern "C"
