/*
 * Gives the simulator's tools a terminal's end of the line. buildFrame packs Fields into a TELM
 * message with a MAC in field 64 and frames it. Connection sends such frames over TCP, and receive
 * cuts answer frames out of the byte stream by their four-digit decimal length header. Bytes past
 * a frame are kept in pending_ for the next call. readMessage unpacks a received message back into
 * Fields. open must succeed before send or receive can do anything.
 */
#include "client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "host.h"
#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"
#include "keys.h"
#include "net.h"

namespace acquirer {

bool buildFrame(const Fields& fields, const std::uint8_t macKey[16], std::string& frame) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage m;
  bool ok = true;
  for (const auto& [i, v] : fields.values)
    ok = ok && isoMsgSetField(i, v.data(), static_cast<std::uint32_t>(v.size()), m.get()) == ISO_OK;
  std::uint8_t buffer[kMaxMessage];
  std::uint32_t length = 0;
  std::uint8_t mac[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  // The MAC covers the packed message minus its last eight bytes, which are field 64 itself, so
  // the message is packed twice. The first pack uses eight '0' placeholders to fix the layout, and
  // the second runs after the computed MAC replaces them. The && chain stops at the first failure,
  // and frame is left untouched then.
  ok = ok && isoMsgSetField(64, mac, 8, m.get()) == ISO_OK &&
       isoMsgPack(&defs, m.get(), buffer, sizeof buffer, &length) == ISO_OK && length >= 8 &&
       macOf(macKey, buffer, length - 8, mac) && isoMsgSetField(64, mac, 8, m.get()) == ISO_OK &&
       isoMsgPack(&defs, m.get(), buffer, sizeof buffer, &length) == ISO_OK;
  if (ok) frame = frameOf(buffer, length);
  return ok;
}

bool readMessage(const std::string& message, Fields& fields) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage m;
  bool ok = isoMsgUnpack(&defs, reinterpret_cast<const std::uint8_t*>(message.data()),
                         static_cast<std::uint32_t>(message.size()), m.get()) == ISO_OK;
  fields.values.clear();
  // Field 1 is skipped, and every other field up to 64 that the message holds is copied. If
  // unpacking failed, fields is still cleared and stays empty.
  for (int i = 0; ok && i <= 64; ++i) {
    const char* v = nullptr;
    std::uint32_t n = 0;
    if (i != 1 && isoMsgGetFieldLength(i, m.get(), &v, &n) == ISO_OK && v) fields.values[i] = std::string(v, n);
  }
  return ok;
}

bool Connection::open(const Endpoint& at, int timeoutMs) {
  close();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(at.port));
  // inet_pton takes only dotted IPv4 text, so "localhost" is the one name mapped here; any other
  // host name makes open fail.
  if (::inet_pton(AF_INET, at.host == "localhost" ? "127.0.0.1" : at.host.c_str(), &addr.sin_addr) != 1) return false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  // This sets only the send time-out (2500 ms becomes 2 s and 500000 µs); receive keeps its own
  // deadline through poll.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close();
    return false;
  }
  return true;
}

// Clearing pending_ drops any half-received frame, so a later connection starts on a frame
// boundary.
void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

bool Connection::send(const std::string& frame) { return fd_ >= 0 && sendAll(fd_, frame.data(), frame.size()); }

bool Connection::receive(std::string& message, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The header is four ASCII digits giving the content length: "0123" is followed by 123 bytes
    // of message. A non-digit in the header fails at once and leaves pending_ as it is.
    if (pending_.size() >= 4) {
      size_t length = 0;
      for (int i = 0; i < 4; ++i) {
        if (pending_[i] < '0' || pending_[i] > '9') return false;
        length = length * 10 + static_cast<size_t>(pending_[i] - '0');
      }
      if (pending_.size() >= 4 + length) {
        message = pending_.substr(4, length);
        pending_.erase(0, 4 + length);
        return true;
      }
    }
    // The deadline is fixed on entry, so partial reads and EINTR restarts do not stretch the total
    // wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char chunk[2048];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // recv returning 0 means the peer closed; the caller gets the same false as for a time-out.
    if (n <= 0) return false;
    pending_.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace acquirer
