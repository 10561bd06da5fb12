#include "platform/worker_pool.h"

#include <mutex>
#include <utility>

#include "platform/processor_count.h"

namespace wrenbic {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<QueueLock> lock(lock_);
    stopping_ = true;
    queued_.store(1, std::memory_order_relaxed);  // ends the looking
    wakes_.fetch_add(1, std::memory_order_relaxed);
  }
  wakes_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool WorkerPool::WakeOne(bool by_pool) {
  if (sleeping_ == 0 || jobs_.size() <= looking_ || (!by_pool && looking_ > 0)) return false;
  wakes_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void WorkerPool::Submit(std::function<void()> job, bool urgent) {
  if (threads_.empty()) {
    job();
    return;
  }
  bool wake = false;
  {
    std::lock_guard<QueueLock> lock(lock_);
    if (urgent) {
      jobs_.push_front(std::move(job));
    } else {
      jobs_.push_back(std::move(job));
    }
    queued_.store(jobs_.size(), std::memory_order_relaxed);
    wake = WakeOne(/*by_pool=*/false);
  }
  if (wake) wakes_.notify_one();
}

std::size_t WorkerPool::DefaultThreads() {
  return WorkerThreadsFor(UsableProcessors(SystemProcessorFacts()), kMostThreads);
}

void WorkerPool::Work() {
  std::unique_lock<QueueLock> lock(lock_);
  for (;;) {
    if (jobs_.empty() && !stopping_) {
      ++looking_;
      lock.unlock();
      LookAWhile([this] { return queued_.load(std::memory_order_relaxed) != 0; });
      lock.lock();
      --looking_;
    }
    if (jobs_.empty() && !stopping_) {
      // Submit wakes a sleeping thread for a job no looking thread takes: it raises wakes_
      // under the lock, so a wake-up given after this look at it is not missed.
      ++sleeping_;
      const std::uint32_t seen = wakes_.load(std::memory_order_relaxed);
      lock.unlock();
      wakes_.wait(seen);
      lock.lock();
      --sleeping_;
      continue;
    }
    if (jobs_.empty()) return;  // stopping, and nothing is left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_.store(stopping_ ? 1 : jobs_.size(), std::memory_order_relaxed);
    // More jobs than looking threads: one more thread is woken for them.
    const bool wake = WakeOne(/*by_pool=*/true);
    lock.unlock();
    if (wake) wakes_.notify_one();
    job();
    lock.lock();
  }
}

}  // namespace wrenbic
