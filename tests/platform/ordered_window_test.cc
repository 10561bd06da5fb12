#include "platform/ordered_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace wrenbic {
namespace {

struct Item {
  int number = 0;
  int result = -1;
  std::thread::id done_by;
};

// Items done in any order, at any speed, come back in the order they were added, each done
// once, by the pool's threads or by the owner itself.
TEST(OrderedWindow, ItemsComeBackInOrderWhateverOrderTheyAreDoneIn) {
  for (std::size_t threads : {0u, 1u, 4u}) {
    for (bool help : {false, true}) {
      WorkerPool pool(threads);
      std::mt19937 random(static_cast<unsigned>(threads * 2 + help));
      OrderedWindow<Item> window(
          pool,
          [](Item& item) {
            std::this_thread::sleep_for(std::chrono::microseconds((item.number * 37) % 200));
            item.result = item.number * item.number;
            item.done_by = std::this_thread::get_id();
          },
          help);
      int added = 0;
      int taken = 0;
      while (taken < 300) {
        // A window of up to eight items, topped up by a few at a time.
        while (added < 300 && window.size() < 1 + random() % 8) {
          auto item = std::make_unique<Item>();
          item->number = added++;
          window.Add(std::move(item));
        }
        EXPECT_EQ(window.Oldest().number, taken);
        std::unique_ptr<Item> item = window.Take();
        ASSERT_EQ(item->number, taken);
        ASSERT_EQ(item->result, taken * taken);
        ++taken;
      }
      EXPECT_TRUE(window.empty());
    }
  }
}

// With no thread free, the owner does the item it takes; what the work throws comes with its
// item.
TEST(OrderedWindow, TheOwnerDoesWhatNoThreadHasBegunAndFailuresComeWithTheirItem) {
  WorkerPool pool(1);
  std::atomic<bool> release{false};
  pool.Submit([&] {
    while (!release.load()) std::this_thread::yield();  // the one thread is busy
  });
  OrderedWindow<Item> window(pool, [](Item& item) {
    if (item.number == 1) throw std::runtime_error("one");
    item.done_by = std::this_thread::get_id();
  });
  for (int i = 0; i < 3; ++i) {
    auto item = std::make_unique<Item>();
    item->number = i;
    window.Add(std::move(item));
  }
  EXPECT_FALSE(window.OldestDone());
  EXPECT_EQ(window.Take()->done_by, std::this_thread::get_id());
  EXPECT_THROW(window.Take(), std::runtime_error);
  release.store(true);
  EXPECT_EQ(window.Take()->number, 2);
}

// A window ended with items not taken waits for those being done and drops the others; the
// jobs still queued for it find nothing to do.
TEST(OrderedWindow, EndingWithItemsLeftIsSafe) {
  WorkerPool pool(2);
  std::atomic<int> done{0};
  {
    OrderedWindow<Item> window(pool, [&done](Item&) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      done.fetch_add(1);
    });
    for (int i = 0; i < 50; ++i) window.Add(std::make_unique<Item>());
  }
  const int at_end = done.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(done.load(), at_end);
  EXPECT_LT(at_end, 50);
}

}  // namespace
}  // namespace wrenbic
