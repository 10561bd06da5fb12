#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "help/swap_store.h"
#include "help/topic_body.h"
#include "help/topic_directory.h"
#include "help/used_names.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "source/index_topics.h"
#include "text/text255.h"
#include "xref/link_marker.h"

namespace wrenbic {

// The run's stores that reading list files works with.
struct ListStores {
  FileSystem& files;
  MemoryInfo& memory;
  UsedNames& used_names;
  SwapStore& swap;
  TopicDirectory& directory;
  MarkContext& mark;  // the run's console and incomplete-pattern log
  IndexTopics& topics;
};

// Where reading a list file puts what it makes, and what it asks of the run: the one seam
// between the reader and the run's stores, which it works on as the lines come.
class ReaderOutput {
 public:
  explicit ReaderOutput(ListStores& stores) : stores_(stores) {}

  // The unique form of a topic's or table's name (UniqueName).
  Text255 UniqueName(const Text255& name);
  // A new body for a topic (kMain) or a table (kSide) cut from the list: its lines are
  // written straight into the swap store's pending bytes, where its record will lie.
  std::unique_ptr<TopicBody> NewBody(SwapStore::Stream stream);
  // Registers a finished topic under its unique name.
  void Register(const Text255& name, std::unique_ptr<TopicBody> body);
  // Adds an index line to the index topic at `topic` (IndexTopicAt): `target` as its next
  // link target, then `line`, whose first link is the one to `target`, marked for `entry`.
  void AddIndexLine(std::size_t topic, const Text255& target, std::string_view line,
                    const EntryContext& entry);
  // Whether the last line of the index topic at `topic` is `line`.
  bool IndexEndsWith(std::size_t topic, std::string_view line);
  // The console and the log that reading writes its reports to.
  MarkContext& mark() { return stores_.mark; }
  Console& console() { return stores_.mark.console; }
  // The free-memory figure that progress lines show.
  std::int32_t LargestBlock() { return stores_.memory.LargestBlock(); }

  ListStores& stores() { return stores_; }

 private:
  ListStores& stores_;
};

}  // namespace wrenbic
