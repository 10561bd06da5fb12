#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/worker_pool.h"

namespace wrenbic {

// Jobs handed to a pool's threads that their caller waits for together, as one task. What a
// job throws first is kept and thrown again by Wait; later failures are dropped. With a pool
// of no threads each job runs at once, in Run.
class TaskGroup {
 public:
  explicit TaskGroup(WorkerPool& pool);
  ~TaskGroup();  // waits for the jobs; a failure not taken by Wait is dropped
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  void Run(std::function<void()> job);
  // Waits until every job run so far has ended, then throws the first failure, if any.
  void Wait();
  // Whether every job run so far has ended (Wait would not sleep).
  bool Done();

 private:
  void Ended(std::exception_ptr failure);

  WorkerPool& pool_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::size_t running_ = 0;
  std::exception_ptr failure_;
};

}  // namespace wrenbic
