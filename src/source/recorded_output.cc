/*
 * Holds back what reading a stretch produces and later replays it into the run's stores. While
 * reading goes on, reports gather in the journal, finished topics in held_ with their record bytes
 * in records_, and index lines in bodies made on first use. ReadsAsInOrder then compares these
 * with the run's index topics, so it has to be asked before PutInOrder changes them. PutInOrder
 * moves the held entries out, so it can run only once.
 */
#include "source/recorded_output.h"

#include <utility>

#include "help/swap_store.h"
#include "source/topic_index.h"
#include "text/limits.h"

namespace wrenbic {

RecordedOutput::RecordedOutput(ClaimedNames& names, std::size_t keywords,
                               std::int32_t memory_figure)
    : names_(names), memory_figure_(memory_figure), keyword_probes_(keywords) {}

Text255 RecordedOutput::UniqueName(const Text255& name) {
  return names_.Take(name, journal_, log_);
}

void RecordedOutput::Register(const Text255& name, std::unique_ptr<TopicBody> body) {
  // What MakeTopicEntry does, but the record is written when the stretch is put in order.
  auto entry = std::make_unique<TopicEntry>();
  entry->Name = name;
  entry->Body = body ? std::move(body) : std::make_unique<TopicBody>();
  // An offset is kept rather than a view, because records_ may move as later topics add to it.
  // With 300 bytes held and 120 added, this topic keeps 300 and 120.
  const std::size_t record_at = records_.size();
  SwapStore::TakeRecord(*entry->Body, &records_);
  if (entry->Body->Title.empty()) entry->Body->Title = name;
  const TopicDirectory::NameKey key = TopicDirectory::KeyOf(name.view());
  held_.push_back({std::move(entry), record_at, records_.size() - record_at, key, journal_.Now()});
}

void RecordedOutput::AddIndexLine(std::size_t topic, const Text255& target, const Text255& line,
                                  const EntryContext& entry) {
  if (index_.size() <= topic) index_.resize(topic + 1);
  if (index_[topic] == nullptr) {
    index_[topic] = std::make_unique<TopicBody>(16, 16);
    touched_.push_back(static_cast<std::uint16_t>(topic));
  }
  // The qualifier is needed: the member of the same name hides the free function.
  wrenbic::AddIndexLine(*index_[topic], target, line, entry, mark_);
}

bool RecordedOutput::IndexEndsWith(std::size_t topic, std::string_view line) {
  const TopicBody* own = topic < index_.size() ? index_[topic].get() : nullptr;
  // Own lines go after the run's, so once there are some, the last of them decides.
  if (own != nullptr && !own->Lines.empty()) return EndsWithLine(own, line);
  // The stretch starts with empty index topics: the line this first test is made with is
  // kept, to be made again against the run's topic (ReadsAsInOrder).
  std::optional<Text255>& probe = keyword_probes_[topic - kFirstKeywordPosition];
  if (!probe) probe = Text255(line);
  return false;
}

bool RecordedOutput::ReadsAsInOrder(const IndexTopics& run_topics, bool caption_pending) const {
  if (caption_pending) return false;
  for (const std::uint16_t pos : touched_) {
    const TopicBody& own = *index_[pos];
    const TopicBody* run = IndexTopicAt(run_topics, pos).Body.get();
    const std::size_t lines = run != nullptr ? run->Lines.size() : 0;
    const std::size_t keys = run != nullptr ? run->LinkTargets.size() : 0;
    // A sum equal to the limit still fits: with three places left, three lines pass and four do
    // not.
    if (lines + own.Lines.size() > kMaxListEntries ||
        keys + own.LinkTargets.size() > kMaxListEntries) {
      return false;
    }
  }
  for (std::size_t i = 0; i < keyword_probes_.size(); ++i) {
    const std::optional<Text255>& probe = keyword_probes_[i];
    if (probe && EndsWithLine(run_topics.KeywordTopics[i].Body.get(), probe->view())) {
      return false;
    }
  }
  return true;
}

void RecordedOutput::PutInOrder(ListStores& stores) {
  Journal::Mark done;
  for (HeldTopic& topic : held_) {
    journal_.WriteOut(done, topic.at, stores.mark.console, stores.mark.log);
    done = topic.at;
    // This has to come before the Insert, which moves the entry away.
    stores.swap.SwapOutRecord(
        *topic.entry->Body, std::string_view(records_).substr(topic.record_at, topic.record_size));
    stores.directory.Insert(std::move(topic.entry), topic.key);
  }
  // If this throws, the index lines below are not appended.
  journal_.WriteOutRest(done, stores.mark.console, stores.mark.log);
  for (const std::uint16_t pos : touched_) {
    const TopicBody& own = *index_[pos];
    TopicBody& to = IndexBody(IndexTopicAt(stores.topics, pos));
    to.LinkTargets.AppendFrom(own.LinkTargets, 0, own.LinkTargets.size());
    to.Lines.AppendCounted(own.Lines.Counted(), own.Lines.size());
  }
}

}  // namespace wrenbic
