#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "help/topic_body.h"
#include "text/text255.h"
#include "xref/link_marker.h"

namespace wrenbic {

// A built-in topic while the list is read: its unique name and its body.
struct NamedTopic {
  Text255 Name;
  std::unique_ptr<TopicBody> Body;
};

// The eight category topics, in creation order.
struct CategoryTopics {
  NamedTopic MiscTopic;
  NamedTopic TablesTopic;
  NamedTopic CmosTopic;
  NamedTopic FarCallsTopic;
  NamedTopic MemoryTopic;
  NamedTopic MsrTopic;
  NamedTopic OpcodesTopic;
  NamedTopic PortsTopic;
};

// The built-in topics that reading the list adds index lines to. They stay in memory, owned
// by the run, until they are registered after the last list file.
struct IndexTopics {
  std::array<NamedTopic, 256> InterruptTopics;
  NamedTopic IndexTopic;
  CategoryTopics Categories;
  // The user's keywords: KeywordTopics[i].Name is entry i of the keyword names.
  std::vector<NamedTopic> KeywordTopics;
};

// The index topics by position, as reading a list names the one it adds a line to: the 256
// interrupt topics, the index topic, the eight categories in creation order, then the keyword
// topics.
inline constexpr std::size_t kIndexTopicPosition = 256;
inline constexpr std::size_t kFirstCategoryPosition = 257;
inline constexpr std::size_t kFirstKeywordPosition = kFirstCategoryPosition + 8;

inline constexpr NamedTopic CategoryTopics::*kCategoryOrder[] = {
    &CategoryTopics::MiscTopic,     &CategoryTopics::TablesTopic, &CategoryTopics::CmosTopic,
    &CategoryTopics::FarCallsTopic, &CategoryTopics::MemoryTopic, &CategoryTopics::MsrTopic,
    &CategoryTopics::OpcodesTopic,  &CategoryTopics::PortsTopic,
};
static_assert(std::size(kCategoryOrder) == kFirstKeywordPosition - kFirstCategoryPosition);

// The position of a category topic.
std::size_t CategoryPosition(NamedTopic CategoryTopics::*category);

NamedTopic& IndexTopicAt(IndexTopics& topics, std::size_t pos);
const NamedTopic& IndexTopicAt(const IndexTopics& topics, std::size_t pos);

// The body of a built-in index topic, made when first needed.
TopicBody& IndexBody(NamedTopic& topic);

// Whether `body` exists and its last line is `line`.
bool EndsWithLine(const TopicBody* body, std::string_view line);

// Adds an index line to `topic`: appends `target` to its link targets, then marks and stores
// `line`, whose first link is the one to `target`.
void AddIndexLine(TopicBody& topic, const Text255& target, std::string_view line,
                  const EntryContext& entry, MarkContext& mark);

}  // namespace wrenbic
