#pragma once

#include <array>
#include <memory>
#include <vector>

#include "help/topic_body.h"
#include "text/text255.h"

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

}  // namespace wrenbic
