#include "log.h"

#include <sys/time.h>

#include <ctime>

namespace acquirer {

void Log::line(const std::string& text) {
  std::string clean = text;
  for (char& c : clean)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = '?';
  write(clean);
}

void Log::block(const std::string& title, const std::string& text) { write(title + "\n" + text); }

void Log::write(const std::string& text) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  std::tm tm;
  localtime_r(&tv.tv_sec, &tm);
  char stamp[40];
  size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", static_cast<long>(tv.tv_usec / 1000));
  std::lock_guard<std::mutex> lock(mutex_);
  std::fprintf(out_, "%s %s\n", stamp, text.c_str());
  std::fflush(out_);
}

}  // namespace acquirer
