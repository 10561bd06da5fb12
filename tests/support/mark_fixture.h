#pragma once

#include <string>
#include <vector>

#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/memory_file_system.h"
#include "xref/incomplete_log.h"
#include "xref/link_marker.h"

namespace wrenbic::testing {

// What link marking writes to: a console that collects its text and an incomplete-pattern log
// in a memory file system.
struct MarkFixture {
  MemoryFileSystem fs;
  IncompleteLog log{fs, "incomplt.log"};
  StringConsole console;
  MarkContext mark{console, log};

  // Closes the log and returns what was written to it.
  std::string LogText() {
    int error = 0;
    log.Close(&error);
    return fs.Contents("incomplt.log");
  }
};

inline std::vector<std::string> KeysOf(const TopicBody& topic) {
  std::vector<std::string> keys;
  for (std::size_t k = 0; k < topic.LinkTargets.size(); ++k) {
    keys.emplace_back(topic.LinkTargets[k]);
  }
  return keys;
}

}  // namespace wrenbic::testing
