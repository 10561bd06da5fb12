#pragma once

// Help sources made by the converter's own writer from topics given as the writer gets
// them, for the tests of what reads them.

#include <cstdint>
#include <string>
#include <vector>

#include "text/text255.h"

namespace wrenbic::testing {

// A topic as the writer gets it: lines hold LinkMark pairs and bold marks as stored.
struct WrittenTopic {
  std::string name;
  std::string title;     // empty: the heading shows the name
  std::string subtitle;  // empty: none
  std::vector<std::string> lines;
  // The target number of link k; links beyond the list lead to 1000 + k.
  std::vector<std::uint16_t> targets = {};
};

// The whole document: the header, the topics numbered from 1 with "\page" between them,
// and the closing brace.
std::string HelpSource(const std::vector<WrittenTopic>& topics,
                       const std::vector<Text255>& bold_words = {});

}  // namespace wrenbic::testing
