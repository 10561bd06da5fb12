#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/worker_pool.h"

namespace wrenbic {

// Writes blocks of bytes on a pool's threads, in the order they are handed over, so that the
// thread that fills them need not wait for the system. Like a buffered stream it writes
// nothing after the first failure and keeps its error. A fixed set of blocks circulates
// between the filling thread and the writes. The writes are jobs of the pool that end when
// nothing is left to write, so the writer holds no thread while it waits for blocks; a
// filling thread that has to wait for writes no thread has begun does them itself. With a
// pool of no threads each block is written when it is handed over.
class OrderedWriter {
 public:
  // Writes n bytes; false with *error set when that failed.
  using Sink = std::function<bool(const char* data, std::size_t n, int* error)>;
  // A block of bytes, of which the hand-over says how many are used.
  using Block = std::string;

  // `blocks` blocks of `room` bytes (their size) circulate.
  OrderedWriter(WorkerPool& pool, Sink sink, std::size_t blocks, std::size_t room);
  ~OrderedWriter();  // Drain()
  OrderedWriter(const OrderedWriter&) = delete;
  OrderedWriter& operator=(const OrderedWriter&) = delete;

  // A block to fill, waiting (sleeping) until one is free.
  Block Free();
  // Hands over the first `size` bytes of a filled block for writing.
  void Write(Block block, std::size_t size);
  // Waits until everything handed over is written (or skipped after a failure).
  void Drain();
  // Whether a write failed, and the system's error number of the first; known for certain
  // after Drain.
  bool failed();
  int error();

 private:
  struct Pending {
    Block block;
    std::size_t size;
  };
  void WriteAll(std::unique_lock<std::mutex>& lock);

  WorkerPool& pool_;
  Sink sink_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a block is free, or the writes are idle
  std::deque<Pending> pending_;
  std::vector<Block> free_;
  bool queued_ = false;   // a job of the pool is on its way to write the pending blocks
  bool writing_ = false;  // a thread writes them
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace wrenbic
