#include "xref/prepared_marks.h"

#include <new>

#include "platform/run_stop.h"
#include "text/limits.h"

namespace wrenbic {

namespace {

// A scratch topic takes lines until it is this close to the limit of its lists: a line adds
// one stored line and at most one key for every three of its characters.
constexpr std::size_t kScratchLines = kMaxListEntries - 1;
constexpr std::size_t kScratchKeys = kMaxListEntries - Text255::kMax;

// Writes what marking lines wrote where they were marked: their console text and their log
// records.
void WriteDiagnostics(const Journal& journal, Journal::Mark from, Journal::Mark to,
                      MarkContext& mark) {
  journal.WriteOut(from, to, mark.console, mark.log);
}

}  // namespace

MarkRecorder::MarkRecorder(Journal& journal) : journal_(journal) {
  bodies_.push_back(std::make_unique<TopicBody>());
}

void MarkRecorder::Reset() {
  bodies_.resize(1);
  bodies_[0]->Lines.Empty();
  bodies_[0]->LinkTargets.Empty();
  entries_.clear();
}

std::int64_t MarkRecorder::Record(const Text255& line, const EntryContext& entry) {
  if (bodies_.back()->Lines.size() >= kScratchLines ||
      bodies_.back()->LinkTargets.size() >= kScratchKeys) {
    bodies_.push_back(std::make_unique<TopicBody>());
  }
  TopicBody& body = *bodies_.back();
  const std::size_t keys_before = body.LinkTargets.size();
  const Journal::Mark before = journal_.Now();
  try {
    AddMarkedLine(line, body, entry, mark_);
  } catch (const RunStop&) {
    // The line is marked again in order, where the same stop comes at its proper place.
    return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  entries_.push_back(Entry{
      static_cast<std::uint32_t>(bodies_.size() - 1),
      static_cast<std::uint32_t>(body.Lines.size() - 1),
      static_cast<std::uint32_t>(keys_before),
      static_cast<std::uint32_t>(body.LinkTargets.size() - keys_before),
      before,
      journal_.Now(),
  });
  return static_cast<std::int64_t>(entries_.size() - 1);
}

PreparedMark MarkRecorder::Get(std::size_t record) const {
  const Entry& e = entries_[record];
  const TopicBody& body = *bodies_[e.body];
  PreparedMark mark;
  mark.stored = body.Lines.View(e.line);
  mark.keys = &body.LinkTargets;
  mark.first_key = e.first_key;
  mark.key_count = e.key_count;
  mark.journal = &journal_;
  mark.from = e.from;
  mark.to = e.to;
  return mark;
}

bool MarkRecorder::Adjacent(std::size_t first, std::size_t last) const {
  return entries_[first].body == entries_[last].body;
}

bool MarkRecorder::ApplyRecords(std::size_t first, std::size_t count, TopicBody& topic,
                                MarkContext& mark) const {
  const Entry& a = entries_[first];
  const Entry& z = entries_[first + count - 1];
  const std::size_t keys = z.first_key + z.key_count - a.first_key;
  if (topic.Lines.size() + count >= kMaxListEntries ||
      topic.LinkTargets.size() + keys >= kMaxListEntries) {
    return false;
  }
  WriteDiagnostics(journal_, a.from, z.to, mark);
  const TopicBody& body = *bodies_[a.body];
  topic.LinkTargets.AppendFrom(body.LinkTargets, a.first_key, keys);
  const char* begin = body.Lines.View(a.line).data() - 1;  // the first line's length byte
  const std::string_view last = body.Lines.View(z.line);
  topic.Lines.AppendCounted(
      std::string_view(begin, static_cast<std::size_t>(last.data() + last.size() - begin)), count);
  return true;
}

void ApplyMarkedLine(const Text255& line, const PreparedMark& prepared, TopicBody& topic,
                     const EntryContext& entry, MarkContext& mark) {
  if (topic.LinkTargets.size() + prepared.key_count >= kMaxListEntries) {
    AddMarkedLine(line, topic, entry, mark);
    return;
  }
  WriteDiagnostics(*prepared.journal, prepared.from, prepared.to, mark);
  // The room was checked above; the keys go in as one block, as for a run of lines.
  topic.LinkTargets.AppendFrom(*prepared.keys, prepared.first_key, prepared.key_count);
  topic.AppendLine(prepared.stored);
}

}  // namespace wrenbic
