// The host port. One thread runs every connection through epoll: it accepts, reads, cuts frames
// (4-digit length header, one message per frame, several frames per connection), writes answers
// and keeps the time limits. Whole frames go to a few worker threads; an answer comes back to the
// loop once it is ready (for a request that changes the ledger: once that change is durable), and
// leaves after the log lines of the requests answered with it are written.
//
// It keeps at most ServerLimits::maxConnections: at the cap, or when the process runs out of file
// descriptors, it closes a connection to take the new one, so that connections that only sit open
// cannot lock real terminals out: one that pipelines requests first (a terminal sends one request
// and waits for its answer; a client that sends ahead without reading is the one to lose), then the
// oldest idle one, then the one whose frame has been arriving longest; never a terminal's that is
// being answered.
#ifndef ACQUIRER_FRAME_SERVER_H
#define ACQUIRER_FRAME_SERVER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config.h"
#include "host.h"
#include "log.h"
#include "net.h"

namespace acquirer {

// Serves one frame's message (without its header); done gets the outcome once, on any thread.
using FrameHandler = std::function<void(const std::uint8_t* message, size_t length, const std::string& peer,
                                        std::function<void(Outcome)> done)>;

// The host's request work is short (the ledger's disk waits are not on these threads), so a thread
// per processor is enough.
constexpr int kHostWorkers = 2;

class FrameServer {
 public:
  // workers: threads that run handler; 0 runs it on the loop's own thread (for a handler that
  // never waits).
  FrameServer(FrameHandler handler, Log& log, int workers);
  FrameServer(Host& host, Log& log);
  ~FrameServer();
  FrameServer(const FrameServer&) = delete;
  FrameServer& operator=(const FrameServer&) = delete;

  void setLimits(const ServerLimits& limits);
  // Binds and listens; the bound port is then port() (useful with port 0).
  bool start(const Endpoint& at, std::string& error);
  int port() const;
  // Stops accepting and serving and closes every connection; answers still to come are dropped.
  void stop();

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace acquirer

#endif
