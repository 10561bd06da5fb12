#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "platform/file_system.h"
#include "support/memory_file_system.h"

namespace wrenbic::testing {

// How many topics a folder of list files should turn into, counted straight from the files
// with rules of its own (none of the converter's code), so that a whole run can be checked
// against it.
struct ListCensus {
  std::size_t files_read = 0;         // input files of the file plan that exist
  std::size_t entry_topics = 0;       // separator lines that start a topic (not SECTION ones)
  std::size_t table_topics = 0;       // table marker lines
  std::size_t titled_topics = 0;      // files read as one topic under a fixed title
  std::size_t keyword_topics = 0;     // non-empty lines of int_keys.txt
  std::set<std::string> table_names;  // "#" and the number of every table marker

  // The 256 interrupt topics, the index, the eight category topics.
  static constexpr std::size_t kBuiltInTopics = 265;

  // Every topic of the document: the about topic besides the named ones.
  std::size_t Topics() const { return NamesHandedOut() + 1; }
  // The count the run prints: every name handed out (the about topic's is not).
  std::size_t NamesHandedOut() const {
    return kBuiltInTopics + keyword_topics + entry_topics + table_topics + titled_topics;
  }
};

// Reads the files of the file plan from `fs` (by exact name, else the first name in byte
// order that matches ignoring letter case) and counts what they hold.
ListCensus TakeCensus(const MemoryFileSystem& fs);

}  // namespace wrenbic::testing
