// A few threads that run posted jobs in turn: the host port's request work (parsing, MAC checks,
// the services up to their ledger call), kept off the thread that runs the connections.
#ifndef ACQUIRER_WORKER_POOL_H
#define ACQUIRER_WORKER_POOL_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace acquirer {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool() { stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues job; inside a Burst on this thread, it is handed over when the burst ends.
  void post(std::function<void()> job);
  // Lets each thread finish the job at hand, drops the jobs not begun and joins the threads.
  void stop();

  // Work handed over in bursts (the requests of one turn of the connection loop, the callbacks of
  // one ledger commit) is cheaper handed over together: waking a sleeping worker costs more than
  // the job itself, and a worker woken per job sleeps again before the next one comes. While a
  // Burst lives on a thread, post() from that thread only collects; when it ends, each pool gets
  // its jobs under one lock and as many wake-ups as it has threads to use.
  class Burst {
   public:
    Burst();
    ~Burst();
    Burst(const Burst&) = delete;
    Burst& operator=(const Burst&) = delete;

   private:
    friend class WorkerPool;
    Burst* outer_;
    std::vector<std::pair<WorkerPool*, std::vector<std::function<void()>>>> held_;
  };

 private:
  void postAll(std::vector<std::function<void()>> jobs);
  void loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace acquirer

#endif
