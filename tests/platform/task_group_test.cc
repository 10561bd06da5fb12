/*
 * Puts jobs that count and throw through TaskGroup and ParallelFor, on pools with threads and
 * without. Both must finish what they began, and hand a job's exception to the caller who waits.
 */
#include "platform/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace wrenbic {
namespace {

TEST(TaskGroup, WaitsForEveryJobAndThrowsTheFirstFailure) {
  for (std::size_t threads : {0u, 3u}) {
    WorkerPool pool(threads);
    TaskGroup group(pool);
    std::atomic<int> ran{0};
    for (int i = 0; i < 20; ++i) {
      // The job counts itself before it may throw, so the failing one is among the 20. The index
      // is copied, since the loop changes it while jobs may still wait.
      group.Run([&ran, i] {
        std::this_thread::sleep_for(std::chrono::microseconds(i * 10));
        ran.fetch_add(1);
        if (i == 5) throw std::runtime_error("five");
      });
    }
    try {
      group.Wait();
      FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "five");
    }
    // All 20 have run although Wait threw: the failure is held back until the last job is done.
    EXPECT_EQ(ran.load(), 20) << threads;
    EXPECT_TRUE(group.Done());
    group.Wait();  // the failure was taken: nothing to throw
  }
}

// Every index comes once, in ranges no larger than asked for, on slots 0 .. threads; a
// failure stops the ranges not begun and is thrown.
TEST(ParallelFor, CoversEveryIndexOnceWithSlotsInRange) {
  for (std::size_t threads : {0u, 1u, 4u}) {
    WorkerPool pool(threads);
    for (std::size_t n : {0u, 1u, 7u, 1000u}) {
      for (std::size_t chunk : {1u, 3u, 64u, 5000u}) {
        std::vector<std::atomic<int>> seen(n);
        std::atomic<bool> slots_ok{true};
        ParallelFor(pool, n, chunk, [&](std::size_t begin, std::size_t end, std::size_t slot) {
          // This may run on a pool thread, so it only sets a flag, which the test's own thread
          // checks afterwards.
          if (slot > threads || end - begin > chunk || begin >= end) slots_ok.store(false);
          for (std::size_t i = begin; i < end; ++i) seen[i].fetch_add(1);
        });
        EXPECT_TRUE(slots_ok.load());
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(seen[i].load(), 1) << "index " << i << " n " << n << " chunk " << chunk;
        }
      }
    }
    EXPECT_THROW(ParallelFor(pool, 100, 1,
                             [](std::size_t begin, std::size_t, std::size_t) {
                               // With ranges of one index, some range must begin at 42.
                               if (begin == 42) throw std::runtime_error("42");
                             }),
                 std::runtime_error);
  }
}

}  // namespace
}  // namespace wrenbic
