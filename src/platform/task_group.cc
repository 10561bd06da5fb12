#include "platform/task_group.h"

#include <algorithm>
#include <utility>

namespace wrenbic {

TaskGroup::TaskGroup(WorkerPool& pool) : pool_(pool) {}

TaskGroup::~TaskGroup() {
  std::unique_lock<std::mutex> lock(mutex_);
  ended_.wait(lock, [this] { return running_ == 0; });
}

void TaskGroup::Run(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++running_;
  }
  try {
    pool_.Submit([this, job = std::move(job)] {
      std::exception_ptr failure;
      try {
        job();
      } catch (...) {
        failure = std::current_exception();
      }
      Ended(failure);
    });
  } catch (...) {
    Ended(std::current_exception());  // the job was never queued
  }
}

// Told under the lock, so the group cannot be gone before the notice is given.
void TaskGroup::Ended(std::exception_ptr failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure && !failure_) failure_ = std::move(failure);
  --running_;
  ended_.notify_all();
}

void TaskGroup::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  ended_.wait(lock, [this] { return running_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

bool TaskGroup::Done() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ == 0;
}

namespace {

// The ranges of one ParallelFor, shared with the jobs: a job that starts after the last
// range was taken finds nothing to do, and the caller does not wait for it to start.
struct Ranges {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t next = 0;
  std::size_t n = 0;
  std::size_t chunk = 1;
  std::size_t busy = 0;  // threads running a range
  std::exception_ptr failure;
  const std::function<void(std::size_t, std::size_t, std::size_t)>* body = nullptr;

  // Runs ranges until none is left.
  void Take(std::size_t slot) {
    std::unique_lock<std::mutex> lock(mutex);
    while (next < n && !failure) {
      const std::size_t begin = next;
      const std::size_t end = std::min(n, begin + chunk);
      next = end;
      ++busy;
      lock.unlock();
      std::exception_ptr failed;
      try {
        (*body)(begin, end, slot);
      } catch (...) {
        failed = std::current_exception();
      }
      lock.lock();
      --busy;
      if (failed && !failure) failure = failed;
    }
    if (busy == 0) ended.notify_all();
  }
};

}  // namespace

void ParallelFor(WorkerPool& pool, std::size_t n, std::size_t chunk,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& body) {
  if (n == 0) return;
  auto ranges = std::make_shared<Ranges>();
  ranges->n = n;
  ranges->chunk = std::max<std::size_t>(chunk, 1);
  ranges->body = &body;
  const std::size_t jobs = std::min(pool.threads(), (n - 1) / ranges->chunk);
  for (std::size_t slot = 1; slot <= jobs; ++slot) {
    try {
      pool.Submit([ranges, slot] { ranges->Take(slot); });
    } catch (...) {
      break;  // not queued: the others do its share
    }
  }
  ranges->Take(0);
  std::unique_lock<std::mutex> lock(ranges->mutex);
  ranges->ended.wait(lock, [&] { return ranges->busy == 0; });
  // From here on a job that starts late finds no range, and the body is not used again.
  ranges->next = ranges->n;
  if (ranges->failure) std::rethrow_exception(ranges->failure);
}

}  // namespace wrenbic
