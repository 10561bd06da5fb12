#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wrenbic {

// Threads that run jobs handed to them, in the order given (urgent ones first), for the stages of a
// run that prepare their work ahead of the one thread that puts the results together. A pool of no
// threads runs each job at once, in the thread that hands it over; the results are the same
// either way, only the time differs. Jobs must not throw: they keep what goes wrong with
// their results.
class WorkerPool {
 public:
  // How long a thread that ran out of jobs looks for the next one before it sleeps. The
  // run's thread hands out a job every few dozen microseconds while it reads, and on a
  // virtual machine a sleeping thread takes far longer than that to run again: a thread
  // that looks takes the job at once, and the thread handing it out makes no system call.
  // An idle pool gives its processors back after this long.
  static constexpr int kLookMicroseconds = 1000;

  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // runs the jobs still queued, then ends the threads
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // An `urgent` job goes before the jobs still queued: work that later jobs depend on.
  void Submit(std::function<void()> job, bool urgent = false);
  std::size_t threads() const { return threads_.size(); }

  // The threads a run uses on this machine: one fewer than its processors, at most
  // kMostThreads, none on a single processor. More busy threads slow the run's own thread
  // (which puts the results together) more than they help, where processors share their
  // cores: release 61 converts faster with six than with eight.
  static std::size_t DefaultThreads();
  static constexpr std::size_t kMostThreads = 6;

 private:
  void Work();
  // Looks for a queued job for a while; false when none came.
  bool Look() const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::size_t sleeping_ = 0;  // threads waiting on wake_ (under mutex_)
  std::size_t looking_ = 0;   // threads in Look (under mutex_)
  // The queue's length (or 1 once stopping), read by the threads that look.
  std::atomic<std::size_t> queued_{0};
  std::vector<std::thread> threads_;
};

// The first of `items` (owning pointers to things with a `claimed` flag) that no thread has
// claimed, now claimed for the caller; null when there is none. The caller holds the lock
// that guards the list and the flags. Work handed to a pool this way is taken oldest first,
// by whichever thread comes, so that a job never needs to know which item it was made for.
template <typename Items>
auto* ClaimOldest(Items& items) {
  for (auto& item : items) {
    if (!item->claimed) {
      item->claimed = true;
      return item.get();
    }
  }
  return static_cast<decltype(items.front().get())>(nullptr);
}

// Tells the processor that this thread only waits for another: for loops that look at a
// flag again and again.
inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A flag that one thread raises when a job's results are complete and another waits for.
// Raising it publishes everything the job wrote before.
class Completion {
 public:
  void Done() {
    done_.store(true, std::memory_order_release);
    done_.notify_all();
  }
  // Looks at the flag a while before it sleeps: a thread that sleeps may take far longer to
  // run again (its processor woken by the system) than the job it waits for takes to end.
  void Wait() const {
    for (int i = 0; i < kSpins && !IsDone(); ++i) CpuPause();
    while (!done_.load(std::memory_order_acquire)) done_.wait(false, std::memory_order_acquire);
  }
  void Reset() { done_.store(false, std::memory_order_relaxed); }
  // Whether Wait would return at once (and then with everything published).
  bool IsDone() const { return done_.load(std::memory_order_acquire); }

 private:
  static constexpr int kSpins = 4000;
  std::atomic<bool> done_{false};
};

}  // namespace wrenbic
