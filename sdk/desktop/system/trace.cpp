// The debug trace: DIR/trace.log, one line per call (time, tag, file, function, line, message).
// A tag list and a filter choose what is written; before the list is set every tag is written.
// The trace is bounded: once trace.log reaches its size it becomes trace.log.1 (replacing the one
// before) and a new trace.log starts, so an idle terminal can never fill its storage with it.
#include <sdk.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "core/terminal.h"
#include "system/trace_limits.h"

namespace {

std::mutex g_traceMutex;
FILE* g_traceFile = nullptr;
long g_traceBytes = 0;          // size of the open trace.log
std::set<std::string> g_tags;   // empty: every tag
std::string g_filter;           // empty: every tag of the list

// The trace shows what was keyed and sent: only the terminal's owner may read it, whatever the
// umask, and a file left with a wider mode by an older build is narrowed.
FILE* traceFile() {
  if (!g_traceFile && termsdk::terminalStarted()) {
    const std::string path = termsdk::options().root + "/trace.log";
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    ::fchmod(fd, 0600);
    g_traceFile = ::fdopen(fd, "a");
    if (!g_traceFile) {
      ::close(fd);
      return nullptr;
    }
    std::setvbuf(g_traceFile, nullptr, _IOLBF, 0);
    struct stat st;
    g_traceBytes = ::fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : 0;
  }
  return g_traceFile;
}

// Moves a full trace.log aside; the next line opens a new one.
void rotateWhenFull() {
  if (!g_traceFile || g_traceBytes < termsdk::kTraceFileMaxBytes) return;
  std::fclose(g_traceFile);
  g_traceFile = nullptr;
  g_traceBytes = 0;
  const std::string path = termsdk::options().root + "/trace.log";
  std::rename(path.c_str(), (path + ".1").c_str());
}

bool tagEnabled(const char* tag) {
  std::string t = tag ? tag : "";
  if (!g_filter.empty()) return t == g_filter || t == "SDK";
  return g_tags.empty() || g_tags.count(t) > 0 || t == "SDK";
}

// The date and time of a second, as lines start with it: a purchase writes dozens of lines in
// the same second, and the calendar conversion cost more than the rest of a line.
const char* secondStamp(time_t second) {
  static time_t stampedSecond = -1;
  static char stamp[32];
  if (second != stampedSecond) {
    struct tm tm;
    localtime_r(&second, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    stampedSecond = second;
  }
  return stamp;
}

void writeLine(const char* tag, const char* file, const char* function, int line, const std::string& message) {
  FILE* f = traceFile();
  if (!f) return;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  char head[64];
  std::snprintf(head, sizeof head, "%s.%03ld [", secondStamp(tv.tv_sec), static_cast<long>(tv.tv_usec / 1000));
  std::string text = head;
  text.reserve(text.size() + message.size() + 96);
  text += tag ? tag : "";
  text += "] ";
  text += file ? file : "";
  text += ':';
  text += function ? function : "";
  text += ':';
  text += std::to_string(line);
  text += ' ';
  // Messages of the application often end with "\r\n"; one trace line is one line.
  size_t end = message.size();
  while (end > 0 && (message[end - 1] == '\n' || message[end - 1] == '\r')) --end;
  const size_t from = text.size();
  text.append(message, 0, end);
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
  text += '\n';
  if (std::fwrite(text.data(), 1, text.size(), f) == text.size()) g_traceBytes += static_cast<long>(text.size());
  rotateWhenFull();
}

}  // namespace

extern "C" {

int sdkDebugInitalList(const char tags[][SDK_DEBUG_TAG_LEN], int tagCount, const char* filter) {
  if (!tags || tagCount <= 0) return SDK_PARA_ERR;
  std::lock_guard<std::mutex> lock(g_traceMutex);
  g_tags.clear();
  for (int i = 0; i < tagCount; ++i) g_tags.insert(std::string(tags[i], strnlen(tags[i], SDK_DEBUG_TAG_LEN)));
  g_filter = filter ? filter : "";
  return SDK_OK;
}

int sdkDebugSetFilter(const char* tag) {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  g_filter = tag ? tag : "";
  return SDK_OK;
}

void SdkDebugTrace(const char* tag, const char* file, const char* function, int line, const char* format, ...) {
  if (!format) return;
  va_list ap;
  va_start(ap, format);
  char small[1024];
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string message;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    message = small;
  } else if (n >= 0) {
    message.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(message.data(), message.size(), format, ap);
    message.resize(static_cast<size_t>(n));
  }
  va_end(ap);
  std::lock_guard<std::mutex> lock(g_traceMutex);
  if (!tagEnabled(tag)) return;
  writeLine(tag, file, function, line, message);
}

void sdkDebugTraceHex(const char* tag, const char* title, const void* data, int length) {
  std::string hex;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (bytes && length > 0) {
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < length; ++i) {
      hex += digits[bytes[i] >> 4];
      hex += digits[bytes[i] & 15];
      hex += ' ';
    }
  }
  std::lock_guard<std::mutex> lock(g_traceMutex);
  if (!tagEnabled(tag)) return;
  writeLine(tag, "", title ? title : "", 0, "[" + std::to_string(length) + "] " + hex);
}

void sdkDebugAssert(int condition, const char* file, const char* function, int line) {
  if (condition) return;
  std::lock_guard<std::mutex> lock(g_traceMutex);
  writeLine("ASSERT", file, function, line, "assertion failed");
}

}  // extern "C"
