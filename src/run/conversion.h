#pragma once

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
};

// One whole conversion run in the current folder of `platform.files`: banner, usage switch,
// swap sizing, the stores, the built-in topics, the file plan, and the document. Returns the
// process's exit code; every report, fatal ones included, has gone to the console.
int RunConversion(const std::vector<std::string>& args, Platform& platform);

}  // namespace wrenbic
