#pragma once

#include <string>

#include "help/swap_store.h"
#include "help/text255.h"
#include "help/topic_directory.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "platform/worker_pool.h"
#include "run/naming.h"
#include "source/index_topics.h"
#include "source/line_preparer.h"
#include "xref/link_marker.h"

namespace wrenbic {

// The run's stores that reading a list file works with.
struct ReaderContext {
  FileSystem& files;
  Console& console;
  MemoryInfo& memory;
  UsedNames& used_names;
  SwapStore& swap;
  TopicDirectory& directory;
  MarkContext& mark;
  IndexTopics& topics;
  // The threads that cut and mark the files ahead; none: the reader's thread does it all.
  WorkerPool* pool = nullptr;
  PieceStock* pieces = nullptr;  // where the files' pieces are kept between files
};

// Reads one list file and cuts it into topics at its separator lines (or, with a fixed
// title, makes the whole file one topic), registering each finished topic. False only when
// the file cannot be opened.
bool ProcessFile(ReaderContext& ctx, const std::string& file_name, const Text255& fixed_title);

// A copy of s without its LinkMarks.
Text255 StripLinkMarks(const Text255& s);

}  // namespace wrenbic
