#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "platform/worker_pool.h"

namespace wrenbic {

// What the run gets from the platform.
struct Platform {
  FileSystem& files;
  Console& console;
  MemoryInfo& memory;
  // The threads that prepare reading and writing ahead of the run's own; 0 does everything
  // in the run's thread. The output is the same for every count.
  std::size_t worker_threads = WorkerPool::DefaultThreads();
  // The text of WRENBIC_THREADS when the variable is set: the count it gives replaces
  // worker_threads, and a text that gives none is reported (run/thread_setting.h).
  std::optional<std::string> threads_setting = std::nullopt;
  // With threads, list files are read in stretches of at least this many bytes; 0 takes the
  // reader's default (tests choose tiny stretches, to cut at every separator line).
  std::size_t stretch_bytes = 0;
  // False when the process ends right after the run: the memory of the topics and of the
  // names' table is then left to the process's end, which gives it back at once, instead of
  // being freed block by block.
  bool free_topics_at_end = true;
};

// One whole conversion run in the current folder of `platform.files`: banner, usage switch,
// swap sizing, the stores, the built-in topics, the file plan, and the document. Returns the
// process's exit code; every report, fatal ones included, has gone to the console.
int RunConversion(const std::vector<std::string>& args, Platform& platform);

}  // namespace wrenbic
