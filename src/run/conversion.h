#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"

namespace wrenbic {

// What the run gets from the platform.
struct Platform {
  FileSystem& files;
  Console& console;
  MemoryInfo& memory;
  // The text of WRENBIC_THREADS when the variable is set. The run works in one thread
  // whatever count it gives; a text that gives none is reported (run/thread_setting.h).
  std::optional<std::string> threads_setting = std::nullopt;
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
