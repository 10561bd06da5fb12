#include "source/topic_index.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace wrenbic {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Which category topic a file's topics are listed in: the first row whose text the upper-case
// file name contains.
struct CategoryRoute {
  std::string_view file_name_part;
  NamedTopic CategoryTopics::*topic;
};
constexpr CategoryRoute kCategoryRoutes[] = {
    {"CMOS", &CategoryTopics::CmosTopic},       {"FARCALL", &CategoryTopics::FarCallsTopic},
    {"MEMORY", &CategoryTopics::MemoryTopic},   {"MSR", &CategoryTopics::MsrTopic},
    {"OPCODES", &CategoryTopics::OpcodesTopic}, {"PORTS", &CategoryTopics::PortsTopic},
};

}  // namespace

Text255 LinkedName(std::string_view name, std::size_t lead) {
  // The closing mark stands at 0-based position lead + 1 + visible length; the last position
  // a stored line has is 254.
  const std::size_t room = lead < Text255::kMax - 2 ? Text255::kMax - 2 - lead : 0;
  char linked[Text255::kMax + 2];
  const std::size_t shown = std::min(name.size(), room);
  linked[0] = kLinkMark;
  std::memcpy(linked + 1, name.data(), shown);
  linked[shown + 1] = kLinkMark;
  return Text255(std::string_view(linked, shown + 2));
}

std::size_t CategoryFor(ReaderState& state) {
  if (state.FileCategory == ReaderState::kNotAsked) {
    state.FileCategory = std::string_view::npos;
    for (const CategoryRoute& route : kCategoryRoutes) {
      if (state.File.UpperFileName.find(route.file_name_part) != std::string::npos) {
        state.FileCategory = CategoryPosition(route.topic);
        break;
      }
    }
  }
  if (state.FileCategory != std::string_view::npos) return state.FileCategory;
  // Interrupt entries (keys beginning with two hex digits) reach the index through their INT
  // lines instead; a file with a fixed title is listed in the index topic by the run.
  const Text255& name = state.CurrentName();
  if (state.File.FixedTitle.empty() && !(IsHexDigit(name.at(0)) && IsHexDigit(name.at(1)))) {
    return CategoryPosition(&CategoryTopics::MiscTopic);
  }
  return std::string_view::npos;
}

void RouteTopic(ReaderOutput& out, ReaderState& state) {
  const std::size_t category = CategoryFor(state);
  if (category == std::string_view::npos) return;
  out.AddIndexLine(category, state.CurrentName(), state.CurrentTitle, state.Entry);
}

void AddInterruptIndex(ReaderOutput& out, ReaderState& state, unsigned n) {
  out.AddIndexLine(n, state.CurrentName(), state.CurrentTitle, state.Entry);
}

void AddKeywordIndex(ReaderOutput& out, ReaderState& state, std::string_view upper) {
  // The line a keyword topic stores for the current topic, to see whether it is its last;
  // made when a keyword first matches.
  std::optional<Text255> stored;
  for (std::size_t i = 0; i < state.File.UpperKeywords.size(); ++i) {
    if (upper.find(state.File.UpperKeywords[i]) == std::string_view::npos) continue;
    if (!stored) stored = Text255(" ") + state.CurrentTitle.view();
    const std::size_t topic = kFirstKeywordPosition + i;
    if (out.IndexEndsWith(topic, stored->view())) continue;
    out.AddIndexLine(topic, state.CurrentName(), state.CurrentTitle, state.Entry);
  }
}

}  // namespace wrenbic
