/*
 * Runs posted jobs on a fixed set of threads from one mutex-guarded queue, and lets a thread batch
 * its posts with Burst. A thread-local pointer marks the innermost live Burst. Each Burst
 * remembers the one it replaced, so bursts nest like a stack, and its destructor hands each pool
 * its collected jobs through postAll.
 */
#include "worker_pool.h"

#include <pthread.h>

#include <algorithm>

namespace acquirer {

namespace {
thread_local WorkerPool::Burst* currentBurst = nullptr;
}  // namespace

WorkerPool::Burst::Burst() : outer_(currentBurst) { currentBurst = this; }

WorkerPool::Burst::~Burst() {
  // The outer burst is restored first. Jobs held here go straight to their pools, not into the
  // outer burst.
  currentBurst = outer_;
  for (auto& [pool, jobs] : held_) pool->postAll(std::move(jobs));
}

WorkerPool::WorkerPool(int threads) {
  for (int i = 0; i < threads; ++i)
    threads_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "host-worker");
      loop();
    });
}

void WorkerPool::post(std::function<void()> job) {
  if (Burst* burst = currentBurst) {
    auto held = std::find_if(burst->held_.begin(), burst->held_.end(), [this](const auto& h) { return h.first == this; });
    if (held == burst->held_.end()) held = burst->held_.insert(burst->held_.end(), {this, {}});
    held->second.push_back(std::move(job));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::postAll(std::vector<std::function<void()>> jobs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    for (auto& job : jobs) jobs_.push_back(std::move(job));
  }
  if (jobs.size() == 1) wake_.notify_one();
  else wake_.notify_all();
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void WorkerPool::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Jobs still queued are dropped: a worker returns as soon as stopping_ is set.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace acquirer
