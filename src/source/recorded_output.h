#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "help/topic_body.h"
#include "help/topic_directory.h"
#include "platform/journal.h"
#include "source/claimed_names.h"
#include "source/in_order_output.h"
#include "source/index_topics.h"
#include "source/reader_output.h"
#include "xref/incomplete_log.h"
#include "xref/link_marker.h"

namespace wrenbic {

// Reading a stretch of a list file ahead of the run's order, apart from the run's stores,
// on any thread: the names come made unique before (ClaimedNames), console text and log
// records go to a journal, finished topics are held back with their swap records, index
// lines go to index topics of the stretch's own. PutInOrder then does to the run's stores
// what reading the stretch in order would have done, once every stretch before it is in.
class RecordedOutput : public ReaderOutput {
 public:
  // `keywords`: how many keyword topics the run has. `memory_figure`: what progress lines
  // show, taken in the run's order when the stretch was cut.
  RecordedOutput(ClaimedNames& names, std::size_t keywords, std::int32_t memory_figure);

  Text255 UniqueName(const Text255& name) override;
  void Register(const Text255& name, std::unique_ptr<TopicBody> body) override;
  void AddIndexLine(std::size_t topic, const Text255& target, const Text255& line,
                    const EntryContext& entry) override;
  bool IndexEndsWith(std::size_t topic, std::string_view line) override;
  MarkContext& mark() override { return mark_; }
  std::int32_t LargestBlock() override { return memory_figure_; }

  // Reading stopped here, with what it threw.
  void Stop(std::exception_ptr stop) { journal_.Stop(std::move(stop)); }

  // Whether putting the stretch in order gives what reading it in order, after the stretches
  // before it, would give. Reading it ahead took the state it starts from to be a fresh one,
  // and three things of that state can differ:
  //   - `caption_pending`: the stretch before ended with a table marker still waiting for
  //     its caption (its first table then takes a further caption);
  //   - an index topic of the run may be too full to take the stretch's index lines, which
  //     reading in order would stop at with error 214 at the line where it happens;
  //   - a keyword topic of the run may already end with the line the stretch's first index
  //     line for it would add, which reading in order would then not add.
  // When any holds, the stretch is to be read again, in order, against the run's stores.
  bool ReadsAsInOrder(const IndexTopics& run_topics, bool caption_pending) const;

  // Does what reading the stretch did to the run's stores, in the same order: its console
  // text and log records, its topics registered at the points they were finished, then its
  // index lines appended; throws the stop where reading stopped.
  void PutInOrder(ListStores& stores);

 private:
  // A topic finished by the stretch, with its swap record and the point of the journal it was
  // finished at.
  struct HeldTopic {
    std::unique_ptr<TopicEntry> entry;  // made as MakeTopicEntry makes it, but not swapped out
    std::size_t record_at = 0;          // its swap record in records_
    std::size_t record_size = 0;
    TopicDirectory::NameKey key{};  // of its name, for the directory
    Journal::Mark at;
  };

  ClaimedNames& names_;
  const std::int32_t memory_figure_;
  Journal journal_;
  IncompleteLog log_{&journal_};
  MarkContext mark_{journal_, log_};
  std::vector<HeldTopic> held_;
  std::string records_;  // the held topics' swap records, back to back
  // The stretch's own index topic bodies by position, made when first needed, and the
  // positions that have one, in that order.
  std::vector<std::unique_ptr<TopicBody>> index_;
  std::vector<std::uint16_t> touched_;
  // For each keyword topic that got index lines: the line its first one was tested against
  // (whether the keyword topic already ended with it).
  std::vector<std::optional<Text255>> keyword_probes_;
};

}  // namespace wrenbic
