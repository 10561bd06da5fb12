#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/worker_pool.h"

namespace wrenbic {

// Items of work that a pool's threads do in any order and that one thread, the window's
// owner, takes back in the order it added them: the owner hands work out ahead of where it
// is and puts the results together in order, and no result is ever made twice.
//
// An item that no thread has begun when the owner takes it is done by the owner itself,
// rather than waited for: waking a thread can take longer than the work. With `help`, an
// owner whose oldest item is still being done elsewhere does the next items no thread has
// begun meanwhile, instead of sleeping. What the work throws is kept with its item and thrown
// again when the item is taken.
//
// With a pool of no threads every item is done when it is added.
template <typename Item>
class OrderedWindow {
 public:
  using Work = std::function<void(Item&)>;

  // `urgent`: the window's jobs go before other jobs of the pool (see WorkerPool::Submit).
  OrderedWindow(WorkerPool& pool, Work work, bool help = false, bool urgent = false)
      : pool_(pool),
        state_(std::make_shared<State>(std::move(work))),
        help_(help),
        urgent_(urgent) {}
  // Waits for the items being done; items no thread has begun are dropped undone.
  ~OrderedWindow() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->closed = true;
    state_->owner_waits = true;
    state_->changed.wait(lock, [this] { return state_->busy == 0; });
  }
  OrderedWindow(const OrderedWindow&) = delete;
  OrderedWindow& operator=(const OrderedWindow&) = delete;

  void Add(std::unique_ptr<Item> item) {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->entries.push_back(Entry{std::move(item), kQueued, nullptr});
    }
    // The job does the oldest item no thread has begun, whichever that is by then.
    pool_.Submit([state = state_] { state->DoOne(); }, urgent_);
  }

  // The items added and not yet taken.
  std::size_t size() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->entries.size();
  }
  bool empty() const { return size() == 0; }
  // Whether the oldest item is done (false when there is none).
  bool OldestDone() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->entries.empty() && state_->entries.front().stage == kDone;
  }
  // The oldest item, done or not, for the owner to look at what it was made with; only what
  // the work does not change may be read before it is taken.
  const Item& Oldest() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return *state_->entries.front().item;
  }

  // The oldest item, done: waits for it (sleeping), or does it here.
  std::unique_ptr<Item> Take() {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
      Entry& oldest = s.entries.front();
      if (oldest.stage == kDone) break;
      if (oldest.stage == kQueued) {
        s.DoLocked(oldest, lock);
        continue;
      }
      if (help_) {
        if (Entry* next = s.FirstQueued()) {
          s.DoLocked(*next, lock);
          continue;
        }
      }
      s.owner_waits = true;
      s.changed.wait(lock);
      s.owner_waits = false;
    }
    Entry oldest = std::move(s.entries.front());
    s.entries.pop_front();
    lock.unlock();
    if (oldest.failure) std::rethrow_exception(oldest.failure);
    return std::move(oldest.item);
  }

 private:
  enum Stage { kQueued, kBusy, kDone };
  struct Entry {
    std::unique_ptr<Item> item;
    Stage stage;
    std::exception_ptr failure;
  };
  // Shared with the jobs handed to the pool, which may start after the window is gone.
  struct State {
    explicit State(Work w) : work(std::move(w)) {}
    Work work;
    std::mutex mutex;
    std::condition_variable changed;  // an item is done, for an owner that waits
    std::deque<Entry> entries;
    std::size_t busy = 0;  // items being done
    bool owner_waits = false;
    bool closed = false;

    Entry* FirstQueued() {
      for (Entry& e : entries) {
        if (e.stage == kQueued) return &e;
      }
      return nullptr;
    }
    // Does `entry` with the lock let go meanwhile. The entry stays where it is: only the
    // owner takes entries out, and not while it does one.
    void DoLocked(Entry& entry, std::unique_lock<std::mutex>& lock) {
      entry.stage = kBusy;
      ++busy;
      Item& item = *entry.item;
      lock.unlock();
      std::exception_ptr failure;
      try {
        work(item);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      entry.failure = std::move(failure);
      entry.stage = kDone;
      --busy;
    }
    void DoOne() {
      std::unique_lock<std::mutex> lock(mutex);
      if (closed) return;
      Entry* entry = FirstQueued();
      if (entry == nullptr) return;  // the owner did it
      DoLocked(*entry, lock);
      if (owner_waits) changed.notify_all();
    }
  };

  WorkerPool& pool_;
  std::shared_ptr<State> state_;
  const bool help_;
  const bool urgent_;
};

}  // namespace wrenbic
