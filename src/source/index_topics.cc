/*
 * Maps one flat range of positions onto the separately stored index topics, and builds the bodies
 * that index lines go into.
 */
#include "source/index_topics.h"

namespace wrenbic {

std::size_t CategoryPosition(NamedTopic CategoryTopics::*category) {
  // The search has no bound, so `category` must be in kCategoryOrder. CmosTopic is entry 2, which
  // gives 257 + 2 = 259.
  std::size_t k = 0;
  while (kCategoryOrder[k] != category) ++k;
  return kFirstCategoryPosition + k;
}

NamedTopic& IndexTopicAt(IndexTopics& topics, std::size_t pos) {
  if (pos < kIndexTopicPosition) return topics.InterruptTopics[pos];
  if (pos == kIndexTopicPosition) return topics.IndexTopic;
  if (pos < kFirstKeywordPosition) {
    return topics.Categories.*kCategoryOrder[pos - kFirstCategoryPosition];
  }
  // Position 265 is KeywordTopics[0]; the index is not checked against the vector's size.
  return topics.KeywordTopics[pos - kFirstKeywordPosition];
}

const NamedTopic& IndexTopicAt(const IndexTopics& topics, std::size_t pos) {
  // The cast only shares the lookup: nothing is written, and the result is const again.
  return IndexTopicAt(const_cast<IndexTopics&>(topics), pos);
}

bool EndsWithLine(const TopicBody* body, std::string_view line) {
  return body != nullptr && !body->Lines.empty() &&
         body->Lines.View(body->Lines.size() - 1) == line;
}

TopicBody& IndexBody(NamedTopic& topic) {
  if (topic.Body == nullptr) topic.Body = std::make_unique<TopicBody>(16, 16);
  return *topic.Body;
}

void AddIndexLine(TopicBody& topic, const Text255& target, std::string_view line,
                  const EntryContext& entry, MarkContext& mark) {
  topic.AddLinkTarget(target, 0);
  AddMarkedLine(line, topic, entry, mark);
}

}  // namespace wrenbic
