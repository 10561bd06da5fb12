/*
 * Carries out each of the list reader's requests on the run's stores at once, so their state
 * follows the order of the calls.
 */
#include "source/reader_output.h"

#include <utility>

#include "help/unique_name.h"

namespace wrenbic {

Text255 ReaderOutput::UniqueName(const Text255& name) {
  // The qualifier is needed: a bare UniqueName would find this one-argument member and hide the
  // free function.
  return wrenbic::UniqueName(name, stores_.used_names, stores_.mark.console);
}

std::unique_ptr<TopicBody> ReaderOutput::NewBody(SwapStore::Stream stream) {
  auto body = std::make_unique<TopicBody>(1, 1);
  // Lent while still empty, before the caller can add a line.
  stores_.swap.Lend(*body, stream);
  return body;
}

void ReaderOutput::Register(const Text255& name, std::unique_ptr<TopicBody> body) {
  // The entry is complete, its body swapped out, before the directory gets it.
  stores_.directory.Insert(MakeTopicEntry(name, std::move(body), stores_.swap));
}

void ReaderOutput::AddIndexLine(std::size_t topic, const Text255& target, std::string_view line,
                                const EntryContext& entry) {
  wrenbic::AddIndexLine(IndexBody(IndexTopicAt(stores_.topics, topic)), target, line, entry,
                        stores_.mark);
}

bool ReaderOutput::IndexEndsWith(std::size_t topic, std::string_view line) {
  // The index topic keeps its body; only a plain pointer is passed.
  return EndsWithLine(IndexTopicAt(stores_.topics, topic).Body.get(), line);
}

}  // namespace wrenbic
