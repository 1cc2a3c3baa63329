// A terminal's side of the line for the simulator's own tools (the load generator): connect, build
// a TELM request with its MAC, exchange frames, read the answer. The terminal application has its
// own builders; this one exists so that the tools need no terminal root.
#ifndef ACQUIRER_CLIENT_H
#define ACQUIRER_CLIENT_H

#include <cstdint>
#include <map>
#include <string>

#include "config.h"

namespace acquirer {

struct Fields {
  std::map<int, std::string> values;
  bool has(int i) const { return values.count(i) > 0; }
  std::string get(int i) const {
    auto it = values.find(i);
    return it == values.end() ? "" : it->second;
  }
};

// Packs the fields with a MAC under macKey (field 64 is added) and frames the message.
bool buildFrame(const Fields& fields, const std::uint8_t macKey[16], std::string& frame);
// Unpacks one message (without its header).
bool readMessage(const std::string& message, Fields& fields);

class Connection {
 public:
  ~Connection() { close(); }
  bool open(const Endpoint& at, int timeoutMs);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // Hands the socket over to the caller (who closes it).
  int release() {
    int fd = fd_;
    fd_ = -1;
    pending_.clear();
    return fd;
  }
  bool send(const std::string& frame);
  // One answer frame; false on time-out, a closed connection or a bad header. message is the
  // content without its header.
  bool receive(std::string& message, int timeoutMs);

 private:
  int fd_ = -1;
  std::string pending_;
};

}  // namespace acquirer

#endif
