#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

namespace wrenbic {

// Tells the processor that this thread only waits for another: for loops that look at a
// flag again and again.
inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How often a thread that waits for another looks before it sleeps, by default: about 0.1 ms.
// A thread that sleeps may take far longer to run again (its processor woken by the system)
// than most waits last.
inline constexpr int kShortSpins = 4000;

// Looks at `ready` up to `spins` times, pausing between looks; whether it became true.
template <typename Ready>
bool SpinUntil(const Ready& ready, int spins = kShortSpins) {
  for (int i = 0; i < spins; ++i) {
    if (ready()) return true;
    CpuPause();
  }
  return ready();
}

// How long a thread that runs out of work looks for more before it sleeps. The run's thread
// hands out work every few dozen microseconds while it reads, and on a virtual machine a
// sleeping thread takes far longer than that to run again: a thread that looks takes the
// work at once, and the thread handing it out makes no system call. A thread left idle gives
// its processor back after this long.
inline constexpr int kLookMicroseconds = 1000;

// Looks at `ready` for up to kLookMicroseconds; whether it became true.
template <typename Ready>
bool LookAWhile(const Ready& ready) {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::microseconds(kLookMicroseconds);
  for (unsigned round = 1;; ++round) {
    if (ready()) return true;
    CpuPause();
    // The clock is read now and then only: a pause takes a few dozen nanoseconds.
    if (round % 64 == 0 && std::chrono::steady_clock::now() >= until) return ready();
  }
}

// Threads that run jobs handed to them, in the order given (urgent ones first), for the stages of a
// run that prepare their work ahead of the one thread that puts the results together. A pool of no
// threads runs each job at once, in the thread that hands it over; the results are the same
// either way, only the time differs. Jobs must not throw: they keep what goes wrong with
// their results.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // runs the jobs still queued, then ends the threads
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // An `urgent` job goes before the jobs still queued: work that later jobs depend on.
  void Submit(std::function<void()> job, bool urgent = false);
  std::size_t threads() const { return threads_.size(); }

  // The threads a run uses: one fewer than the processors the process may use (its CPU
  // affinity and cgroup CPU limit, see processor_count.h), at most kMostThreads, none on a
  // single processor. Beyond eight the run's own thread, which puts the results together,
  // sets the pace, and every further thread only adds to the peak memory (release 61
  // converts no faster with ten).
  static std::size_t DefaultThreads();
  static constexpr std::size_t kMostThreads = 8;

 private:
  // Guards the queue and the counts of idle threads. It is held for the few instructions a
  // queue operation takes, so a thread that finds it taken tries again at once: sleeping on
  // it, as a mutex does, would cost both threads system calls.
  class QueueLock {
   public:
    void lock() {
      while (taken_.exchange(true, std::memory_order_acquire)) {
        while (taken_.load(std::memory_order_relaxed)) CpuPause();
      }
    }
    void unlock() { taken_.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> taken_{false};
  };

  void Work();
  // Whether a sleeping thread is to be woken for the queued jobs (under lock_), counting the
  // wake-up: for those jobs that outnumber the threads that look, by a thread of the pool
  // (`by_pool`) that takes a job; by the thread handing jobs out only when no thread looks.
  // That thread then makes no system call while the pool keeps up with it.
  bool WakeOne(bool by_pool);

  QueueLock lock_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::size_t sleeping_ = 0;  // threads waiting on wakes_ (under lock_)
  std::size_t looking_ = 0;   // threads looking for a job (under lock_)
  // The queue's length (or 1 once stopping), read by the threads that look.
  std::atomic<std::size_t> queued_{0};
  // Raised for every wake-up; sleeping threads wait for it to change.
  std::atomic<std::uint32_t> wakes_{0};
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

// A flag that one thread raises when a job's results are complete and another waits for.
// Raising it publishes everything the job wrote before.
class Completion {
 public:
  void Done() {
    done_.store(true, std::memory_order_release);
    done_.notify_all();
  }
  // Looks at the flag a while (SpinUntil) before it sleeps.
  void Wait() const {
    if (SpinUntil([this] { return IsDone(); })) return;
    while (!done_.load(std::memory_order_acquire)) done_.wait(false, std::memory_order_acquire);
  }
  void Reset() { done_.store(false, std::memory_order_relaxed); }
  // Whether Wait would return at once (and then with everything published).
  bool IsDone() const { return done_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> done_{false};
};

}  // namespace wrenbic
