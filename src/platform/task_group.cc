/*
 * Keeps a count of unfinished jobs under a mutex: Run raises it, Ended lowers it on the thread
 * that ran the job, and waiters sleep until it is zero.
 */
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
    // Counted before Submit, since the job may end before Submit returns; unlocked by then, since
    // a pool of no threads reaches Ended inside Submit.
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
  // Cleared before the throw, so a later Wait does not report the same failure again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

bool TaskGroup::Done() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ == 0;
}

}  // namespace wrenbic
