#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace wrenbic {
namespace {

// Hands out `count` jobs from each of `senders` threads and waits until all have run; gives
// how many ran.
int RunJobs(WorkerPool& pool, int senders, int count) {
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&] {
      for (int i = 0; i < count; ++i) pool.Submit([&ran] { ran.fetch_add(1); }, i % 3 == 0);
    });
  }
  for (std::thread& t : threads) t.join();
  while (ran.load() < senders * count) std::this_thread::yield();
  return ran.load();
}

// Jobs come in bursts while the threads look for work, and one at a time after they have
// given up looking and sleep: every job runs once either way, and none waits for ever.
TEST(WorkerPool, EveryJobRunsWhetherTheThreadsLookOrSleep) {
  WorkerPool pool(3);
  const auto idle = std::chrono::microseconds(3 * kLookMicroseconds);
  EXPECT_EQ(RunJobs(pool, 4, 500), 2000);
  for (int round = 0; round < 5; ++round) {
    std::this_thread::sleep_for(idle);  // every thread is asleep by now
    EXPECT_EQ(RunJobs(pool, 1, 1), 1);
    std::this_thread::sleep_for(idle);
    EXPECT_EQ(RunJobs(pool, 2, 7), 14);  // more jobs than threads: the sleepers wake
  }
}

// Ending the pool runs what is still queued and ends threads that look as well as those that
// sleep; a pool without threads runs each job in the caller.
TEST(WorkerPool, EndingRunsTheQueuedJobs) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(2);
    for (int i = 0; i < 50; ++i) {
      pool.Submit([&ran] {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        ran.fetch_add(1);
      });
    }
  }
  EXPECT_EQ(ran.load(), 50);
  { WorkerPool looking(4); }  // ended while its threads look for work
  {
    WorkerPool sleeping(4);
    std::this_thread::sleep_for(std::chrono::microseconds(3 * kLookMicroseconds));
  }
  WorkerPool none(0);
  int here = 0;
  none.Submit([&here] { ++here; });
  EXPECT_EQ(here, 1);
}

}  // namespace
}  // namespace wrenbic
