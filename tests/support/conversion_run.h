#pragma once

// One whole conversion run for the tests: RunConversion over a file system, with a console
// and memory figures of its own, and what the run gave.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/memory_file_system.h"

namespace wrenbic::testing {

struct ConversionSettings {
  std::vector<std::string> args = {};
  std::int32_t free_bytes = 64 * 1024 * 1024;  // what the memory figures say is free
  std::optional<std::string> threads_setting =
      std::nullopt;  // the text of WRENBIC_THREADS, when set
};

struct ConversionOutput {
  int code = -1;
  std::string console;
  std::string document;  // intwin.rtf, when the files are in memory ("" when it is absent)
  std::string log;       // incomplt.log, likewise
};

// Converts in the current folder of `files`.
ConversionOutput Convert(FileSystem& files, const ConversionSettings& settings = {});
// The same, and takes the document and the log from the files in memory.
ConversionOutput Convert(MemoryFileSystem& files, const ConversionSettings& settings = {});

}  // namespace wrenbic::testing
