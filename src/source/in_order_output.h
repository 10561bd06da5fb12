#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "help/swap_store.h"
#include "help/topic_directory.h"
#include "help/used_names.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "source/claimed_names.h"
#include "source/index_topics.h"
#include "source/reader_output.h"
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

// Reading in the run's order: everything goes straight to the run's stores.
class InOrderOutput : public ReaderOutput {
 public:
  // `claimed`: the names of what is read, made unique before in the run's order (null: each
  // name is made unique when it is asked for).
  explicit InOrderOutput(ListStores& stores, ClaimedNames* claimed = nullptr)
      : stores_(stores), claimed_(claimed) {}

  Text255 UniqueName(const Text255& name) override;
  void Register(const Text255& name, std::unique_ptr<TopicBody> body) override;
  void AddIndexLine(std::size_t topic, const Text255& target, const Text255& line,
                    const EntryContext& entry) override;
  bool IndexEndsWith(std::size_t topic, std::string_view line) override;
  MarkContext& mark() override { return stores_.mark; }
  std::int32_t LargestBlock() override { return stores_.memory.LargestBlock(); }

  ListStores& stores() { return stores_; }

 private:
  ListStores& stores_;
  ClaimedNames* claimed_;
};

}  // namespace wrenbic
