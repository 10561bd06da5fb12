/*
 * Forwards names, topics and index lines straight to the run's stores and buffers nothing itself.
 */
#include "source/in_order_output.h"

#include <utility>

#include "help/unique_name.h"
#include "source/topic_index.h"

namespace wrenbic {

Text255 InOrderOutput::UniqueName(const Text255& name) {
  // The claimed names stand in for used_names, which this path does not pass on.
  if (claimed_ != nullptr) return claimed_->Take(name, stores_.mark.console, stores_.mark.log);
  return wrenbic::UniqueName(name, stores_.used_names, stores_.mark.console);
}

void InOrderOutput::Register(const Text255& name, std::unique_ptr<TopicBody> body) {
  stores_.directory.Insert(MakeTopicEntry(name, std::move(body), stores_.swap));
}

void InOrderOutput::AddIndexLine(std::size_t topic, const Text255& target, const Text255& line,
                                 const EntryContext& entry) {
  wrenbic::AddIndexLine(IndexBody(IndexTopicAt(stores_.topics, topic)), target, line, entry,
                        stores_.mark);
}

bool InOrderOutput::IndexEndsWith(std::size_t topic, std::string_view line) {
  // The body pointer may still be null; it is passed as it is, so asking creates no body.
  return EndsWithLine(IndexTopicAt(stores_.topics, topic).Body.get(), line);
}

}  // namespace wrenbic
