#include "help/background_writer.h"

#include <utility>

namespace wrenbic {

BackgroundWriter::BackgroundWriter(WorkerPool& pool, OutputFile& file, std::size_t blocks,
                                   std::size_t room)
    : file_(file) {
  free_.reserve(blocks + 1);
  for (std::size_t b = 0; b < blocks; ++b) {
    free_.push_back(Block{std::make_unique_for_overwrite<char[]>(room), room});
  }
  pool.Submit([this] { Work(); });
}

BackgroundWriter::~BackgroundWriter() { Finish(); }

BackgroundWriter::Block BackgroundWriter::Free() {
  std::unique_lock<std::mutex> lock(mutex_);
  freed_.wait(lock, [this] { return !free_.empty(); });
  Block block = std::move(free_.back());
  free_.pop_back();
  return block;
}

void BackgroundWriter::Write(Block block, std::size_t size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(Pending{std::move(block), size});
    work_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_one();
}

void BackgroundWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (finished_) return;
  finishing_ = true;
  work_.store(true, std::memory_order_relaxed);
  wake_.notify_one();
  freed_.wait(lock, [this] { return ended_; });
  finished_ = true;
}

// The job: writes the blocks in order until it is told to finish and none is left. It throws
// nothing; a failure stays in failed_ and error_.
void BackgroundWriter::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!finishing_ && pending_.empty()) {
      // The next block mostly comes soon: looking for it a while spares the filling thread
      // the system call that wakes a sleeping job.
      lock.unlock();
      LookAWhile([this] { return work_.load(std::memory_order_relaxed); });
      lock.lock();
    }
    wake_.wait(lock, [this] { return finishing_ || !pending_.empty(); });
    if (pending_.empty()) break;
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    work_.store(finishing_ || !pending_.empty(), std::memory_order_relaxed);
    const bool skip = failed_;
    lock.unlock();
    int error = 0;
    const bool ok = skip || file_.Write(next.block.bytes.get(), next.size, &error);
    lock.lock();
    if (!ok) {
      failed_ = true;
      error_ = error;
    }
    free_.push_back(std::move(next.block));  // room was reserved for every block
    freed_.notify_one();
  }
  // Told under the lock, so the writer cannot be gone before the notice is given.
  ended_ = true;
  freed_.notify_all();
}

}  // namespace wrenbic
