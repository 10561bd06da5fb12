#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wrenbic {

// Threads that run the jobs handed to them, oldest first, for work that goes on beside the thread
// that hands it over. A thread without a job sleeps until one comes. A pool of no threads runs each
// job at once, in the thread that hands it over; the results are the same either way, only the time
// differs. Jobs must not throw, and none waits for another job: each does a bounded piece of
// work, so that a pool of any size gets through them.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // runs the jobs still queued, then ends the threads
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> job);
  std::size_t threads() const { return threads_.size(); }

 private:
  void Work();
  // Threads that take the next queued job without being woken: those awake that run no job,
  // and those woken that are on their way (under mutex_).
  std::size_t Available() const;

  std::mutex mutex_;
  std::condition_variable wake_;  // a job came, or the pool ends
  std::deque<std::function<void()>> jobs_;
  std::size_t sleeping_ = 0;  // threads waiting on wake_
  std::size_t running_ = 0;   // threads running a job
  std::size_t waking_ = 0;    // threads woken that have not taken the lock again yet
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace wrenbic
