// A few threads that run posted jobs in turn: the host port's request work (parsing, MAC checks,
// the services up to their ledger call), kept off the thread that runs the connections.
#ifndef ACQUIRER_WORKER_POOL_H
#define ACQUIRER_WORKER_POOL_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace acquirer {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool() { stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> job);
  // Lets each thread finish the job at hand, drops the jobs not begun and joins the threads.
  void stop();

 private:
  void loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace acquirer

#endif
