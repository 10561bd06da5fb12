#include "platform/worker_pool.h"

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
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> job) {
  if (threads_.empty()) {
    job();
    return;
  }
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    // A thread that is awake and runs no job takes the next job at once; only a job that
    // outnumbers those needs a sleeping thread woken, and only one is woken from here while
    // none is on its way: the woken thread wakes the next one for the jobs left (Work), so
    // that handing out a burst of jobs costs the thread that hands them out one system call.
    wake = waking_ == 0 && sleeping_ > 0 && jobs_.size() > Available();
    if (wake) ++waking_;
  }
  if (wake) wake_.notify_one();
}

std::size_t WorkerPool::Available() const {
  return threads_.size() - sleeping_ - running_ + waking_;
}

void WorkerPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      if (stopping_) return;
      // Every return from the wait counts as the wake-up on its way, also when the job it was
      // for has been taken meanwhile: the count then errs towards one wake-up more.
      ++sleeping_;
      wake_.wait(lock);
      --sleeping_;
      if (waking_ > 0) --waking_;
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    // The jobs left that no thread awake will take: one more sleeping thread is woken for
    // them, which does the same in turn.
    const bool wake = sleeping_ > waking_ && jobs_.size() > Available();
    if (wake) ++waking_;
    lock.unlock();
    if (wake) wake_.notify_one();
    job();
    job = nullptr;  // what the job holds goes before the lock is taken again
    lock.lock();
    --running_;
  }
}

}  // namespace wrenbic
