#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace wrenbic {
namespace {

// Jobs come in bursts from several threads, and one at a time after the threads have gone
// to sleep: every job runs once either way, and none waits for ever.
TEST(WorkerPool, EveryJobRunsWhetherTheThreadsAreBusyOrAsleep) {
  WorkerPool pool(3);
  std::atomic<int> ran{0};
  const auto send = [&](int senders, int count) {
    const int before = ran.load();
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
      threads.emplace_back([&] {
        for (int i = 0; i < count; ++i) pool.Submit([&ran] { ran.fetch_add(1); });
      });
    }
    for (std::thread& t : threads) t.join();
    while (ran.load() < before + senders * count) std::this_thread::yield();
  };
  send(4, 500);
  for (int round = 0; round < 5; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // every thread sleeps
    send(1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    send(2, 7);  // more jobs than threads: the sleepers wake
  }
  EXPECT_EQ(ran.load(), 2000 + 5 * 15);
}

// Jobs run oldest first; ending the pool runs what is still queued; a pool without threads
// runs each job in the caller.
TEST(WorkerPool, OldestJobsFirstAndEndingRunsTheQueue) {
  std::vector<int> order;
  std::mutex m;
  {
    WorkerPool pool(1);
    std::atomic<bool> release{false};
    pool.Submit([&] {
      while (!release.load()) std::this_thread::yield();
    });
    for (int i = 1; i <= 3; ++i) {
      pool.Submit([&, i] {
        std::lock_guard<std::mutex> lock(m);
        order.push_back(i);
      });
    }
    pool.Submit([&] {
      std::lock_guard<std::mutex> lock(m);
      order.push_back(4);
    });
    release.store(true);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  WorkerPool none(0);
  int here = 0;
  none.Submit([&here] { ++here; });
  EXPECT_EQ(here, 1);
  EXPECT_EQ(none.threads(), 0u);
}

}  // namespace
}  // namespace wrenbic
