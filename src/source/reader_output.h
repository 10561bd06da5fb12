#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "help/topic_body.h"
#include "platform/console.h"
#include "text/text255.h"
#include "xref/link_marker.h"

namespace wrenbic {

// Where reading a list file puts what it makes, and what it asks of the run: the one seam
// between the reader and the run's stores. InOrderOutput works on the run's stores as the
// lines come, in the run's order; RecordedOutput keeps what a stretch of a file read ahead of
// that order gives, to be put in order later. Reading goes through nothing else, so it
// gives the same either way.
class ReaderOutput {
 public:
  virtual ~ReaderOutput() = default;

  // The unique form of a topic's or table's name, as UniqueName gives it in the run's order.
  virtual Text255 UniqueName(const Text255& name) = 0;
  // Registers a finished topic under its unique name.
  virtual void Register(const Text255& name, std::unique_ptr<TopicBody> body) = 0;
  // Adds an index line to the index topic at `topic` (IndexTopicAt): `target` as its next
  // link target, then `line`, whose first link is the one to `target`, marked for `entry`.
  virtual void AddIndexLine(std::size_t topic, const Text255& target, const Text255& line,
                            const EntryContext& entry) = 0;
  // Whether the last line of the index topic at `topic` is `line`.
  virtual bool IndexEndsWith(std::size_t topic, std::string_view line) = 0;
  // The console and the log that reading writes its reports to.
  virtual MarkContext& mark() = 0;
  Console& console() { return mark().console; }
  // The free-memory figure that progress lines show.
  virtual std::int32_t LargestBlock() = 0;
};

}  // namespace wrenbic
