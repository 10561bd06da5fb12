#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "help/swap_store.h"
#include "help/topic_directory.h"
#include "help/unique_name.h"
#include "help/used_names.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "platform/worker_pool.h"
#include "source/index_topics.h"
#include "source/line_preparer.h"
#include "text/text255.h"
#include "xref/link_marker.h"

namespace wrenbic {

// A name handed out ahead, in the run's order, for a topic or table of a stretch of a list
// file that is put into topics apart from the run: the unique name, the console text making it
// unique gave ("error 3" lines), and what stopped the run there instead, if anything did.
struct ClaimedName {
  bool as_asked = false;  // the name asked for was unique as it is (`name` stays empty)
  Text255 name;
  std::string console_text;
  std::exception_ptr stop;
};

// The names of a stretch, in the order its reader asks for them.
struct ClaimedNames {
  std::vector<ClaimedName> names;
  std::size_t next = 0;
};

// A topic finished while a stretch was read apart from the run, with its swap record and how
// much console text and log text the stretch had given before it, so that it is registered
// at that point when the stretch is put in order.
struct HeldTopic {
  std::unique_ptr<TopicEntry> entry;  // made as MakeTopicEntry makes it, but not swapped out
  std::size_t record_at = 0;          // its swap record in HeldTopics::records
  std::size_t record_size = 0;
  TopicDirectory::NameKey key{};  // of its name, for the directory
  std::size_t console_at = 0;
  std::size_t log_at = 0;
};

struct HeldTopics {
  std::vector<HeldTopic> topics;
  std::string records;  // their swap records, back to back
  // For each keyword topic that got index lines: the line its first one was tested against
  // (whether the keyword topic already ended with it), " " + the title line then.
  std::vector<std::optional<Text255>> keyword_probes;
  const StringConsole* console = nullptr;  // the stretch's console text
  const std::string* log = nullptr;        // its log records
};

class StretchReading;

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
  // Set while a stretch of a file is read apart from the run's order: the names its topics
  // get, made unique before (null: each is made unique when it is asked for), and where its
  // finished topics wait (null: they are registered at once).
  ClaimedNames* names = nullptr;
  HeldTopics* held = nullptr;
  // With threads: a file is read in stretches of at least this many bytes (tests choose
  // tiny ones); 0 takes the default.
  std::size_t stretch_bytes = 0;
  // While the run reads its file plan with threads: where the files go to be read.
  StretchReading* stretches = nullptr;

  // The unique form of a topic's or table's name, as UniqueName gives it in the run's order.
  Text255 Claim(const Text255& name);
  // Registers a finished topic under its unique name (or holds it back, see `held`).
  void Register(const Text255& name, std::unique_ptr<TopicBody> body);
};

// The body of a built-in index topic, made when first needed (a stretch read apart starts
// with none of them).
TopicBody& IndexBody(NamedTopic& topic);

// Reads one list file and cuts it into topics at its separator lines (or, with a fixed
// title, makes the whole file one topic), registering each finished topic. False only when
// the file cannot be opened.
bool ProcessFile(ReaderContext& ctx, const std::string& file_name, const Text255& fixed_title);

// A copy of s without its LinkMarks.
Text255 StripLinkMarks(const Text255& s);

}  // namespace wrenbic
