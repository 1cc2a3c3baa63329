/*
 * Escapes text so each write stays on one log line, then appends it to a buffer under a local-time
 * stamp with milliseconds, all under one mutex. Lines written now flush the buffer together with
 * any deferred lines before them, so the order they were appended is kept; deferred lines wait
 * until such a line, flush, or the 64 KiB limit.
 */
#include "log.h"

#include <sys/time.h>

#include <ctime>

namespace acquirer {

namespace {

// The length of the UTF-8 sequence at i when it is well formed and its character printable, else 0.
size_t printableUtf8(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Lead bytes C0, C1 and anything above F4 give 0 here. 0x3F >> extra keeps the lead's payload
  // bits: 5 bits for a 2-byte sequence, 4 for 3 bytes, 3 for 4 bytes.
  size_t extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
  // i + extra is the index of the last continuation byte, so the sequence must end inside the
  // string.
  if (extra == 0 || i + extra >= s.size()) return 0;
  char32_t value = c & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    value = (value << 6) | (d & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (value < kLeast[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;  // overlong, surrogate
  // C2 85 decodes to 0x85, a C1 control, and is escaped byte by byte.
  if (value < 0xA0) return 0;                                                                       // C1 controls
  // E2 80 8B decodes to 0x200B, a zero-width space, and is refused here.
  if ((value >= 0x200B && value <= 0x200F) || (value >= 0x2028 && value <= 0x202E) ||
      (value >= 0x2066 && value <= 0x2069) || value == 0xFEFF)
    return 0;  // invisible and direction controls, line separators
  return extra + 1;
}

// Kept lines are written once they reach this much, whoever flushes: the log's memory stays small.
constexpr size_t kKeepBytes = 64 * 1024;

}  // namespace

// Backslash is doubled so that \xNN escapes cannot be confused with text: "a\nb" becomes "a\x0Ab",
// and a lone byte 0xFF becomes "\xFF".
std::string escapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (size_t n = c >= 0x80 ? printableUtf8(text, i) : 0) {
      out.append(text, i, n);
      i += n;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++i;
    }
  }
  return out;
}

void Log::line(const std::string& text) { write(escapeText(text), true); }

void Log::deferred(const std::string& text) { write(escapeText(text), false); }

void Log::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (kept_.empty()) return;
  std::fwrite(kept_.data(), 1, kept_.size(), out_);
  std::fflush(out_);
  kept_.clear();
}

void Log::block(const std::string& title, const std::vector<std::string>& lines) {
  std::string out = escapeText(title);
  for (const auto& line : lines) out += "\n    " + escapeText(line);
  write(out, true);
}

void Log::write(const std::string& text, bool now) {
  timeval tv;
  // The stamp is taken before the lock, so two threads can append lines in a different order than
  // their stamps.
  gettimeofday(&tv, nullptr);
  std::tm tm;
  localtime_r(&tv.tv_sec, &tm);
  char stamp[40];
  size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", static_cast<long>(tv.tv_usec / 1000));
  std::lock_guard<std::mutex> lock(mutex_);
  kept_.append(stamp).append(" ").append(text).append("\n");
  // A deferred line stays buffered until the buffer reaches kKeepBytes.
  if (!now && kept_.size() < kKeepBytes) return;
  std::fwrite(kept_.data(), 1, kept_.size(), out_);
  std::fflush(out_);
  kept_.clear();
}

}  // namespace acquirer
