#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/file_system.h"
#include "platform/worker_pool.h"

namespace wrenbic {

// Writes blocks of bytes to a file on a thread of the pool, in the order they are handed
// over, so that the thread that fills them need not wait for the system. Like a buffered
// stream it stops writing after the first failure and keeps its error. A pool without
// threads cannot run it; the caller writes itself then.
class BackgroundWriter {
 public:
  // A block of bytes: `room` held, of which the hand-over says how many are used.
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t room = 0;
  };

  // Starts the writing job; `blocks` blocks of `room` bytes circulate between the threads.
  BackgroundWriter(WorkerPool& pool, OutputFile& file, std::size_t blocks, std::size_t room);
  // Finish() unless that was done.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // A block to fill, waiting until one is free.
  Block Free();
  // Hands over the first `size` bytes of a filled block for writing.
  void Write(Block block, std::size_t size);
  // Waits until everything handed over is written (or skipped after a failure) and the job
  // has ended.
  void Finish();

  // After Finish: whether a write failed, and the system's error number of the first.
  bool failed() const { return failed_; }
  int error() const { return error_; }

 private:
  struct Pending {
    Block block;
    std::size_t size;
  };
  void Work();

  OutputFile& file_;
  std::mutex mutex_;
  std::condition_variable wake_;   // for the job: a block to write, or the end
  std::condition_variable freed_;  // for the filling thread: a free block, or the job's end
  std::deque<Pending> pending_;
  std::vector<Block> free_;
  // Whether a block waits or the end is asked for, for the job while it looks for work.
  std::atomic<bool> work_{false};
  bool finishing_ = false;
  bool ended_ = false;
  bool finished_ = false;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace wrenbic
