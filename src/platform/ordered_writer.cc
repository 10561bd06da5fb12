#include "platform/ordered_writer.h"

#include <utility>

namespace wrenbic {

OrderedWriter::OrderedWriter(WorkerPool& pool, Sink sink, std::size_t blocks, std::size_t room)
    : pool_(pool), sink_(std::move(sink)) {
  free_.reserve(blocks + 1);
  for (std::size_t b = 0; b < blocks; ++b) free_.push_back(Block(room, '\0'));
}

OrderedWriter::~OrderedWriter() {
  Drain();
  // A job still queued finds nothing to do, but must not find the writer gone: it is waited
  // for.
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !queued_; });
}

OrderedWriter::Block OrderedWriter::Free() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (free_.empty()) {
    // Every block waits to be written: when no thread writes yet, this one does.
    if (!writing_) {
      WriteAll(lock);
    } else {
      changed_.wait(lock);
    }
  }
  Block block = std::move(free_.back());
  free_.pop_back();
  return block;
}

void OrderedWriter::Write(Block block, std::size_t size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(Pending{std::move(block), size});
    if (queued_ || writing_) return;  // the job on its way, or the one writing, takes it too
    queued_ = true;
  }
  try {
    // Urgent: the thread that fills the blocks waits for them to come back.
    pool_.Submit(
        [this] {
          std::unique_lock<std::mutex> lock(mutex_);
          queued_ = false;
          if (!writing_) WriteAll(lock);
          changed_.notify_all();  // under the lock: the writer cannot be gone before
        },
        /*urgent=*/true);
  } catch (...) {
    std::unique_lock<std::mutex> lock(mutex_);
    queued_ = false;
    if (!writing_) WriteAll(lock);  // not queued: written here
  }
}

// Writes the pending blocks in order until none is left, with the lock let go meanwhile. It
// throws nothing; a failure stays in failed_ and error_.
void OrderedWriter::WriteAll(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  while (!pending_.empty()) {
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    const bool skip = failed_;
    lock.unlock();
    int error = 0;
    const bool ok = skip || sink_(next.block.data(), next.size, &error);
    lock.lock();
    if (!ok) {
      failed_ = true;
      error_ = error;
    }
    free_.push_back(std::move(next.block));  // room was reserved for every block
    changed_.notify_all();
  }
  writing_ = false;
  changed_.notify_all();
}

void OrderedWriter::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (writing_ || !pending_.empty()) {
    // Blocks that no thread has begun to write are written here rather than waited for.
    if (!writing_) {
      WriteAll(lock);
    } else {
      changed_.wait(lock);
    }
  }
}

bool OrderedWriter::failed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

int OrderedWriter::error() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

}  // namespace wrenbic
