#include "frame_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "worker_pool.h"

namespace acquirer {

namespace {

using Clock = std::chrono::steady_clock;

// A failure of accept that is not about one connection is logged once per episode, keyed by errno;
// these problems are ours.
constexpr int kAtCap = -1;
constexpr int kPipelinerClosed = -2;
constexpr int kBackOffMs = 100;
// Requests found waiting, one after another, when the one before was read whole: a terminal never
// sends ahead, so this many make a connection a pipelining one.
constexpr int kPipelineDepth = 4;
// An answer is under a kilobyte and a terminal reads each before it sends again: a small send
// buffer keeps a client that does not read from piling up megabytes of answers (and the host from
// serving it for minutes) before the write deadline can see it.
constexpr int kSendBufferBytes = 64 * 1024;
constexpr size_t kHeaderBytes = 4;
// While a request is answered, this much of what follows it is read; the rest waits in the socket.
constexpr size_t kReadAhead = 2 * (kHeaderBytes + kMaxMessage);
// The time limits are checked this often: they are seconds long, so a check a little late is fine.
constexpr int kSweepMs = 50;
constexpr int kAcceptsPerTurn = 64;
constexpr int kEventsPerTurn = 256;
// epoll's tags of the two descriptors that are not connections; connections count from kFirstId.
constexpr std::uint64_t kListenTag = 0;
constexpr std::uint64_t kWakeTag = 1;
constexpr std::uint64_t kFirstId = 2;

std::string printable(const std::string& bytes) { return escapeText(bytes); }

// For a frame cut short (its header read and checked): what the header said and what came.
std::string whatCame(const std::string& in) {
  return "the header says " + std::to_string(std::stoi(in.substr(0, kHeaderBytes))) + " bytes and " +
         std::to_string(in.size() - kHeaderBytes) + " came";
}

// Where outcomes come back from whatever thread finished them. Shared with the callbacks, so that a
// late one (a ledger commit after the port stopped) finds it still there.
struct Mailbox {
  struct Delivery {
    std::uint64_t id;
    Outcome outcome;
  };
  std::mutex mutex;
  std::vector<Delivery> deliveries;
  int wakeFd = -1;
  bool closed = false;

  ~Mailbox() {
    if (wakeFd >= 0) ::close(wakeFd);
  }
  void post(std::uint64_t id, Outcome outcome) {
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) return;
    bool first = deliveries.empty();
    deliveries.push_back(Delivery{id, std::move(outcome)});
    // One wake-up for a batch: the loop takes every delivery waiting when it wakes.
    std::uint64_t one = 1;
    if (first && ::write(wakeFd, &one, sizeof one) < 0) {
      // The counter cannot overflow at one write per batch; nothing else can fail here.
    }
  }
  std::vector<Delivery> take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Delivery> out;
    out.swap(deliveries);
    return out;
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
    deliveries.clear();
  }
};

}  // namespace

struct FrameServer::Loop {
  // What a connection is doing, for the reclaiming order and the time limits.
  enum class State { Idle, Reading, Answering };
  struct Conn {
    int fd = -1;
    std::uint64_t id = 0;
    std::string peer;
    std::string in;        // read, not yet served
    std::string out;       // the answer being sent
    size_t outAt = 0;      // how much of out is sent
    bool busy = false;     // a request of it is being served (or its answer delayed by a fault)
    bool ended = false;    // the peer will send no more
    bool detached = false; // no longer watched by epoll (the peer hung up)
    bool pipelining = false;
    int sentAhead = 0;
    State state = State::Idle;
    Clock::time_point since;          // when it entered its state
    Clock::time_point writeDeadline;  // for the answer in out, once a send had to wait
    std::uint32_t watching = 0;
  };

  Loop(FrameHandler h, Log& l, int w)
      : handler(std::move(h)), log(l), pool(w > 0 ? std::make_shared<WorkerPool>(w) : nullptr) {}

  FrameHandler handler;
  Log& log;
  ServerLimits limits;
  int listenFd = -1, epollFd = -1, port = 0;
  std::shared_ptr<Mailbox> mailbox;
  std::shared_ptr<WorkerPool> pool;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::unordered_map<std::uint64_t, Conn> conns;
  std::uint64_t nextId = kFirstId;
  // Answers held back by a delay fault, by when they are due.
  std::multimap<Clock::time_point, std::pair<std::uint64_t, std::string>> delayed;
  bool acceptPaused = false;
  Clock::time_point acceptResume;
  Episodes episodes;

  bool start(const Endpoint& at, std::string& error);
  void stop();
  void run();
  void acceptSome();
  void pauseAccepting();
  void onEvent(Conn& c, std::uint32_t events);
  void readIn(Conn& c);
  // Serves what can be served of c, then watches it for what it waits for. False when c was closed.
  bool advance(Conn& c);
  bool sendOut(Conn& c);
  void deliver();
  void sendDelayed(Clock::time_point now);
  void sweep(Clock::time_point now);
  bool reclaimOne();
  void closeConn(Conn& c);
  void settle(Conn& c, Clock::time_point now);
  void watch(Conn& c, std::uint32_t events);
  void refuse(Conn& c, const std::string& why) {
    log.line(c.peer + " refused: " + why);
    closeConn(c);
  }
  Conn* find(std::uint64_t id) {
    auto it = conns.find(id);
    return it == conns.end() ? nullptr : &it->second;
  }
};

bool FrameServer::Loop::start(const Endpoint& at, std::string& error) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(at.port));
  std::string host = at.host == "localhost" ? "127.0.0.1" : at.host;
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    error = "not an IPv4 address: " + at.host;
    return false;
  }
  listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  if (listenFd >= 0) ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd, 512) != 0) {
    error = "cannot listen on " + endpointText(at) + ": " + std::strerror(errno);
    if (listenFd >= 0) ::close(listenFd);
    listenFd = -1;
    return false;
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  mailbox = std::make_shared<Mailbox>();
  mailbox->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  if (mailbox->wakeFd < 0 || epollFd < 0) {
    error = std::string("cannot set up the host port: ") + std::strerror(errno);
    return false;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kListenTag;
  ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev);
  ev.data.u64 = kWakeTag;
  ::epoll_ctl(epollFd, EPOLL_CTL_ADD, mailbox->wakeFd, &ev);
  stopping = false;
  thread = std::thread([this] {
    pthread_setname_np(pthread_self(), "host-port");
    run();
  });
  return true;
}

void FrameServer::Loop::stop() {
  if (listenFd < 0) return;
  stopping = true;
  if (mailbox) {
    std::uint64_t one = 1;
    if (::write(mailbox->wakeFd, &one, sizeof one) < 0) {
      // The loop also looks at stopping at least every kSweepMs.
    }
  }
  if (thread.joinable()) thread.join();
  if (pool) pool->stop();
  if (mailbox) mailbox->close();
  for (auto& entry : conns) ::close(entry.second.fd);
  conns.clear();
  delayed.clear();
  ::close(listenFd);
  listenFd = -1;
  if (epollFd >= 0) ::close(epollFd);
  epollFd = -1;
}

void FrameServer::Loop::run() {
  std::vector<epoll_event> events(kEventsPerTurn);
  auto nextSweep = Clock::now() + std::chrono::milliseconds(kSweepMs);
  while (!stopping) {
    auto now = Clock::now();
    auto wakeAt = nextSweep;
    if (!delayed.empty()) wakeAt = std::min(wakeAt, delayed.begin()->first);
    if (acceptPaused) wakeAt = std::min(wakeAt, acceptResume);
    // Rounded up: a time-out of zero for a deadline a moment away would spin.
    int timeoutMs = static_cast<int>(
        std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count()));
    int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), timeoutMs);
    if (stopping) break;
    // The requests read in this turn go to the workers together when it ends.
    WorkerPool::Burst burst;
    for (int k = 0; k < n; ++k) {
      std::uint64_t tag = events[k].data.u64;
      if (tag == kListenTag) {
        acceptSome();
      } else if (tag == kWakeTag) {
        std::uint64_t count;
        if (::read(mailbox->wakeFd, &count, sizeof count) < 0) {
          // Already drained: the deliveries are taken below either way.
        }
      } else if (Conn* c = find(tag)) {
        onEvent(*c, events[k].events);
      }
    }
    deliver();
    now = Clock::now();
    sendDelayed(now);
    if (acceptPaused && now >= acceptResume) {
      acceptPaused = false;
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = kListenTag;
      ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev);
    }
    if (now >= nextSweep) {
      sweep(now);
      nextSweep = now + std::chrono::milliseconds(kSweepMs);
    }
  }
  log.flush();
}

void FrameServer::Loop::pauseAccepting() {
  if (acceptPaused) return;
  acceptPaused = true;
  acceptResume = Clock::now() + std::chrono::milliseconds(kBackOffMs);
  ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
}

void FrameServer::Loop::acceptSome() {
  for (int k = 0; k < kAcceptsPerTurn; ++k) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) return;
      // The peer gave up before it was taken: nothing to do.
      if (error == EINTR || error == ECONNABORTED) continue;
      if (error == EMFILE || error == ENFILE) {
        // The connection waits in the backlog while another one is closed to free a descriptor.
        if (episodes.begins(error))
          log.line(std::string("host port: accept: ") + std::strerror(error) + " with " + std::to_string(conns.size()) +
                   " connections open; closing idle ones to make room (logged once per episode)");
        if (reclaimOne()) continue;
        pauseAccepting();
        return;
      }
      // Anything else (no memory, no buffers, a protocol error of one peer) may pass: the host
      // keeps listening.
      if (episodes.begins(error))
        log.line(std::string("accept: ") + std::strerror(error) + "; still listening (logged once per episode)");
      pauseAccepting();
      return;
    }
    char ip[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    std::string name = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));
    if (conns.size() >= limits.maxConnections) {
      size_t live = conns.size();
      bool room = reclaimOne();
      if (episodes.begins(kAtCap))
        log.line(std::to_string(live) + " connections open, the most allowed: " +
                 (room ? "closing the oldest idle ones to make room (logged once per episode)"
                       : "every one is being answered, new ones are refused (logged once per episode)"));
      if (!room) {
        ::close(fd);
        continue;
      }
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
    Conn& c = conns[nextId];
    c.fd = fd;
    c.id = nextId++;
    c.peer = name;
    c.since = Clock::now();
    c.watching = EPOLLIN;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = c.id;
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
  }
}

void FrameServer::Loop::watch(Conn& c, std::uint32_t events) {
  if (c.detached || events == c.watching) return;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = c.id;
  ::epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
  c.watching = events;
}

void FrameServer::Loop::closeConn(Conn& c) {
  ::close(c.fd);
  conns.erase(c.id);
}

void FrameServer::Loop::settle(Conn& c, Clock::time_point now) {
  State state = c.busy || c.outAt < c.out.size() ? State::Answering : c.in.empty() ? State::Idle : State::Reading;
  if (state == c.state) return;
  c.state = state;
  c.since = now;
}

void FrameServer::Loop::onEvent(Conn& c, std::uint32_t events) {
  if ((events & EPOLLOUT) && !sendOut(c)) return;
  if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) readIn(c);
  if ((events & (EPOLLHUP | EPOLLERR)) && !c.detached) {
    // Reported whatever is watched: left unwatched, so that it does not wake the loop again.
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
    c.detached = true;
    c.ended = true;
  }
  advance(c);
}

void FrameServer::Loop::readIn(Conn& c) {
  char chunk[4096];
  while (!c.ended && c.in.size() < kReadAhead) {
    size_t room = std::min(sizeof chunk, kReadAhead - c.in.size());
    ssize_t n = ::recv(c.fd, chunk, room, 0);
    if (n > 0) {
      c.in.append(chunk, static_cast<size_t>(n));
      // Less than asked for: the socket is empty for now, and epoll says when more (or the end)
      // comes; asking again only to hear "would block" is a system call per request.
      if (static_cast<size_t>(n) < room) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    c.ended = true;  // the end of the stream, or an error: nothing more comes
  }
}

bool FrameServer::Loop::advance(Conn& c) {
  auto now = Clock::now();
  while (!c.busy && c.outAt >= c.out.size() && c.in.size() >= kHeaderBytes) {
    const std::string head = c.in.substr(0, kHeaderBytes);
    if (head.find_first_not_of("0123456789") != std::string::npos) {
      refuse(c, "length header '" + printable(head) + "' is not four digits; connection closed");
      return false;
    }
    size_t length = static_cast<size_t>(std::stoi(head));
    if (length == 0 || length > kMaxMessage) {
      refuse(c, "length header says " + std::to_string(length) + " (1 to " + std::to_string(kMaxMessage) +
                    " allowed); connection closed");
      return false;
    }
    if (c.in.size() < kHeaderBytes + length) break;
    auto frame = std::make_shared<std::string>(c.in, kHeaderBytes, length);
    c.in.erase(0, kHeaderBytes + length);
    if (c.in.empty()) c.sentAhead = 0;
    else if (++c.sentAhead == kPipelineDepth) c.pipelining = true;
    c.busy = true;
    auto box = mailbox;
    std::uint64_t id = c.id;
    auto job = [this, frame, peer = c.peer, box, id] {
      handler(reinterpret_cast<const std::uint8_t*>(frame->data()), frame->size(), peer,
              [box, id](Outcome outcome) { box->post(id, std::move(outcome)); });
    };
    if (pool) pool->post(job);
    else job();
  }
  if (c.ended && !c.busy && c.outAt >= c.out.size()) {
    if (!c.in.empty()) {
      refuse(c, c.in.size() < kHeaderBytes
                    ? "the connection ended inside a length header ('" + printable(c.in) + "')"
                    : "truncated frame, " + whatCame(c.in) + "; connection closed");
      return false;
    }
    closeConn(c);  // the terminal hung up
    return false;
  }
  settle(c, now);
  std::uint32_t wanted = (c.ended || c.in.size() >= kReadAhead ? 0u : static_cast<std::uint32_t>(EPOLLIN)) |
                         (c.outAt < c.out.size() ? static_cast<std::uint32_t>(EPOLLOUT) : 0u);
  watch(c, wanted);
  return true;
}

bool FrameServer::Loop::sendOut(Conn& c) {
  while (c.outAt < c.out.size()) {
    ssize_t n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.outAt += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !c.detached) {
      if (c.writeDeadline == Clock::time_point{})
        c.writeDeadline = Clock::now() + std::chrono::milliseconds(limits.writeTimeoutMs);
      return true;
    }
    log.line(c.peer + " answer not delivered: the client hung up or did not take it within " +
             std::to_string(limits.writeTimeoutMs) + " ms; connection closed");
    closeConn(c);
    return false;
  }
  c.out.clear();
  c.outAt = 0;
  c.writeDeadline = Clock::time_point{};
  return true;
}

void FrameServer::Loop::deliver() {
  auto deliveries = mailbox->take();
  if (deliveries.empty()) return;
  // An answer never leaves before its request's log line: what the host has answered is in its log,
  // even if it stops the next moment. One write serves the whole batch.
  log.flush();
  for (auto& d : deliveries) {
    Conn* c = find(d.id);
    if (!c) continue;  // closed meanwhile (reclaimed, or a time limit)
    Outcome& o = d.outcome;
    if (o.kind == Outcome::Close) {
      closeConn(*c);
      continue;
    }
    if (o.kind == Outcome::Answer && o.delayMs > 0) {
      delayed.emplace(Clock::now() + std::chrono::milliseconds(o.delayMs), std::make_pair(d.id, std::move(o.frame)));
      continue;
    }
    c->busy = false;
    if (o.kind == Outcome::Answer) {
      c->out = std::move(o.frame);
      c->outAt = 0;
      if (!sendOut(*c)) continue;
    }
    advance(*c);
  }
}

void FrameServer::Loop::sendDelayed(Clock::time_point now) {
  while (!delayed.empty() && delayed.begin()->first <= now) {
    auto [id, frame] = std::move(delayed.begin()->second);
    delayed.erase(delayed.begin());
    Conn* c = find(id);
    if (!c) continue;
    c->busy = false;
    c->out = std::move(frame);
    c->outAt = 0;
    if (sendOut(*c)) advance(*c);
  }
}

void FrameServer::Loop::sweep(Clock::time_point now) {
  std::vector<std::uint64_t> ids;
  ids.reserve(conns.size());
  for (const auto& entry : conns) ids.push_back(entry.first);
  for (std::uint64_t id : ids) {
    Conn& c = conns[id];
    auto over = [&](int ms) { return now - c.since >= std::chrono::milliseconds(ms); };
    if (c.outAt < c.out.size() && c.writeDeadline != Clock::time_point{} && now >= c.writeDeadline) {
      log.line(c.peer + " answer not delivered: the client hung up or did not take it within " +
               std::to_string(limits.writeTimeoutMs) + " ms; connection closed");
      closeConn(c);
    } else if (c.state == State::Reading && over(limits.frameTimeoutMs)) {
      // The frame's deadline runs from its first byte: a sender that trickles bytes cannot hold
      // the connection longer than one frame time.
      std::string within = " within " + std::to_string(limits.frameTimeoutMs) + " ms";
      refuse(c, c.in.size() < kHeaderBytes
                    ? "the length header did not arrive" + within + " ('" + printable(c.in) + "')"
                    : "frame not whole" + within + ", " + whatCame(c.in) + "; connection closed");
    } else if (c.state == State::Idle && over(limits.idleTimeoutMs)) {
      closeConn(c);  // silent too long
    }
  }
}

bool FrameServer::Loop::reclaimOne() {
  Conn* victim = nullptr;
  // A client with requests waiting behind the one being answered sends ahead, as no terminal does:
  // it goes first even before it has been flagged, or a terminal that has just connected (idle until
  // its frame arrives) would make room for a pipeliner that came back.
  auto sendsAhead = [](const Conn& c) { return c.pipelining || (c.state == State::Answering && !c.in.empty()); };
  // Lower ranks go first: sending ahead in any state, then idle, then reading.
  auto rank = [&](const Conn& c) { return sendsAhead(c) ? 0 : c.state == State::Idle ? 1 : 2; };
  for (auto& entry : conns) {
    Conn& c = entry.second;
    if (c.state == State::Answering && !sendsAhead(c)) continue;
    // Among equals, the one that has been so longest.
    if (!victim || (rank(c) != rank(*victim) ? rank(c) < rank(*victim) : c.since < victim->since)) victim = &c;
  }
  if (!victim) return false;
  // Such a client can pile up thousands of answers in the socket buffers before a write would wait:
  // it goes first, and the log says why.
  if (sendsAhead(*victim) && episodes.begins(kPipelinerClosed))
    log.line(victim->peer + " closed to make room: it sends requests ahead without taking its answers "
                            "(logged once per episode)");
  closeConn(*victim);
  return true;
}

FrameServer::FrameServer(FrameHandler handler, Log& log, int workers)
    : loop_(std::make_unique<Loop>(std::move(handler), log, workers)) {}

FrameServer::FrameServer(Host& host, Log& log)
    : FrameServer(
          [&host](const std::uint8_t* message, size_t length, const std::string& peer,
                  std::function<void(Outcome)> done) { host.handle(message, length, peer, std::move(done)); },
          log, kHostWorkers) {
  // What is left of a request after its commit runs on the workers too, so that the ledger's
  // writer goes straight on to the next batch. The pool outlives this server in the callback; once
  // stopped it drops what comes.
  host.setResumer([pool = loop_->pool](std::function<void()> rest) { pool->post(std::move(rest)); });
}

FrameServer::~FrameServer() { stop(); }

void FrameServer::setLimits(const ServerLimits& limits) { loop_->limits = limits; }

bool FrameServer::start(const Endpoint& at, std::string& error) { return loop_->start(at, error); }

int FrameServer::port() const { return loop_->port; }

void FrameServer::stop() { loop_->stop(); }

}  // namespace acquirer
