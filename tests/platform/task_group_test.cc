/*
 * Runs twenty jobs, one of them failing, through a TaskGroup on pools of no and of three threads,
 * and checks that Wait throws the failure after every job has run.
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
      group.Run([&ran, i] {
        std::this_thread::sleep_for(std::chrono::microseconds(i * 10));
        ran.fetch_add(1);
        // The job is counted before it throws, so the total is twenty despite the failure.
        if (i == 5) throw std::runtime_error("five");
      });
    }
    try {
      group.Wait();
      FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "five");
    }
    EXPECT_EQ(ran.load(), 20) << threads;
    EXPECT_TRUE(group.Done());
    group.Wait();  // the failure was taken: nothing to throw
  }
}

}  // namespace
}  // namespace wrenbic
