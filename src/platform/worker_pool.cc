#include "platform/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace wrenbic {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queued_.store(1, std::memory_order_relaxed);  // ends the looking
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> job, bool urgent) {
  if (threads_.empty()) {
    job();
    return;
  }
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (urgent) {
      jobs_.push_front(std::move(job));
    } else {
      jobs_.push_back(std::move(job));
    }
    queued_.store(jobs_.size(), std::memory_order_relaxed);
    // A thread that looks takes the job; a sleeping one is woken only for the jobs that
    // outnumber those looking.
    wake = sleeping_ > 0 && jobs_.size() > looking_;
  }
  if (wake) wake_.notify_one();
}

std::size_t WorkerPool::DefaultThreads() {
  const unsigned processors = std::thread::hardware_concurrency();
  if (processors <= 1) return 0;
  return std::min<std::size_t>(processors - 1, kMostThreads);
}

bool WorkerPool::Look() const {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::microseconds(kLookMicroseconds);
  for (unsigned round = 1;; ++round) {
    if (queued_.load(std::memory_order_relaxed) != 0) return true;
    CpuPause();
    // The clock is read now and then only: a pause takes a few dozen nanoseconds.
    if (round % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
  }
}

void WorkerPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (jobs_.empty() && !stopping_) {
      ++looking_;
      lock.unlock();
      Look();
      lock.lock();
      --looking_;
      if (jobs_.empty() && !stopping_) {
        // Submit wakes a sleeping thread for a job no looking thread takes.
        ++sleeping_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --sleeping_;
      }
    }
    if (jobs_.empty()) return;  // stopping, and nothing is left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_.store(stopping_ ? 1 : jobs_.size(), std::memory_order_relaxed);
    // More jobs than looking threads: one more thread is woken for them.
    const bool wake = sleeping_ > 0 && jobs_.size() > looking_;
    lock.unlock();
    if (wake) wake_.notify_one();
    job();
    lock.lock();
  }
}

}  // namespace wrenbic
