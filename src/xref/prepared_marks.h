#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/journal.h"
#include "text/text255.h"
#include "xref/incomplete_log.h"
#include "xref/link_marker.h"

namespace wrenbic {

// What marking one line gives, found apart from the topic the line belongs to: the stored
// line, its link keys in text order, and the console text and incomplete-pattern records it
// writes. Marking a line that holds no marks yet depends only on the line and its entry, so
// lines can be marked ahead, on other threads, and the results applied in the run's order.
struct PreparedMark {
  std::string_view stored;
  const LinkTargetList* keys = nullptr;
  std::size_t first_key = 0;  // the line's keys are (*keys)[first_key, first_key + key_count)
  std::size_t key_count = 0;
  // The console text and log records it writes: what the journal holds between the marks.
  const Journal* journal = nullptr;
  Journal::Mark from;
  Journal::Mark to;
};

// Marks lines of list files ahead and keeps what each gives. Every line goes to a scratch
// topic of the recorder's own, and what marking it writes to `journal`; the results stay
// valid as long as the recorder and the journal, and are read only once the recorder has
// stopped recording.
class MarkRecorder {
 public:
  explicit MarkRecorder(Journal& journal);
  // Forgets every record and keeps the room, for recording anew (the journal is emptied
  // by its owner).
  void Reset();

  // Marks `line`, which holds no LinkMark, for `entry`. Gives the number of its record, or
  // -1 when the line could not be marked ahead (it is then marked in place, in order).
  std::int64_t Record(const Text255& line, const EntryContext& entry);
  PreparedMark Get(std::size_t record) const;
  // Whether records first .. last were made one after the other into the same scratch
  // topic, so that ApplyRecords can take them as one piece.
  bool Adjacent(std::size_t first, std::size_t last) const;
  // Does to `topic` what ApplyMarkedLine does for each of `count` adjacent records from
  // `first` on, in one piece. False, and nothing done, when the topic cannot take all their
  // lines and keys: the lines are then to be added one by one.
  bool ApplyRecords(std::size_t first, std::size_t count, TopicBody& topic,
                    MarkContext& mark) const;

 private:
  struct Entry {
    std::uint32_t body;  // which scratch topic holds the line and its keys
    std::uint32_t line;
    std::uint32_t first_key;
    std::uint32_t key_count;
    Journal::Mark from;
    Journal::Mark to;
  };
  std::vector<std::unique_ptr<TopicBody>> bodies_;
  Journal& journal_;
  IncompleteLog log_{&journal_};
  MarkContext mark_{journal_, log_};
  std::vector<Entry> entries_;
};

// Does to `topic` what AddMarkedLine does for the line the mark was prepared from: writes
// its console text and log records, records its keys and appends its stored line. A topic
// too full to take the keys gets the line marked in place instead, so that error 214 comes
// where it would.
void ApplyMarkedLine(const Text255& line, const PreparedMark& prepared, TopicBody& topic,
                     const EntryContext& entry, MarkContext& mark);

// AddMarkedLine, or ApplyMarkedLine when the line was marked ahead.
inline void AddMarkedLine(const Text255& line, TopicBody& topic, const EntryContext& entry,
                          MarkContext& mark, const PreparedMark* prepared) {
  if (prepared != nullptr) {
    ApplyMarkedLine(line, *prepared, topic, entry, mark);
  } else {
    AddMarkedLine(line, topic, entry, mark);
  }
}

}  // namespace wrenbic
