#include "source/topic_index.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "help/topic_directory.h"
#include "text/upper_case.h"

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

// The line " " + L that names the table and the topic holding it, for the tables topic:
// TableName, a space, the linked CurrentName, then `text`.
Text255 TablesIndexLine(const ReaderState& state, std::string_view text) {
  Text255 line = state.TableName;
  line.Append(' ');
  // Before the name's opening mark the stored line holds the space AddMarkedLine puts in
  // front, TableName with the two marks it gains as a table reference, and the blank.
  line.Append(LinkedName(state.CurrentName().view(), 1 + state.TableName.size() + 2 + 1).view());
  line.Append(text);
  return line;
}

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

void AddIndexLine(TopicBody& topic, const Text255& target, const Text255& line,
                  const EntryContext& entry, MarkContext& mark) {
  topic.AddLinkTarget(target, 0);
  AddMarkedLine(line, topic, entry, mark);
}

NamedTopic* CategoryFor(IndexTopics& topics, const ReaderState& state) {
  for (const CategoryRoute& route : kCategoryRoutes) {
    if (state.File.UpperFileName.find(route.file_name_part) != std::string::npos) {
      return &(topics.Categories.*route.topic);
    }
  }
  // Interrupt entries (keys beginning with two hex digits) reach the index through their INT
  // lines instead; a file with a fixed title is listed in the index topic by the run.
  const Text255& name = state.CurrentName();
  if (state.File.FixedTitle.empty() && !(IsHexDigit(name.at(0)) && IsHexDigit(name.at(1)))) {
    return &topics.Categories.MiscTopic;
  }
  return nullptr;
}

void RouteTopic(ReaderContext& ctx, ReaderState& state) {
  NamedTopic* category = CategoryFor(ctx.topics, state);
  if (category == nullptr) return;
  AddIndexLine(IndexBody(*category), state.CurrentName(), state.CurrentTitle, state.Entry,
               ctx.mark);
}

void AddInterruptIndex(ReaderContext& ctx, ReaderState& state, unsigned n) {
  AddIndexLine(IndexBody(ctx.topics.InterruptTopics[n]), state.CurrentName(), state.CurrentTitle,
               state.Entry, ctx.mark);
}

void AddKeywordIndex(ReaderContext& ctx, ReaderState& state, std::string_view upper) {
  // The line a keyword topic stores for the current topic, to see whether it is its last;
  // made when a keyword first matches.
  std::optional<Text255> stored;
  for (std::size_t i = 0; i < state.File.UpperKeywords.size(); ++i) {
    if (upper.find(state.File.UpperKeywords[i]) == std::string_view::npos) continue;
    if (!stored) stored = Text255(" ") + state.CurrentTitle.view();
    TopicBody& topic = IndexBody(ctx.topics.KeywordTopics[i]);
    // A stretch read apart starts with empty keyword topics: the line this first test is
    // made with is kept, to be made again against the run's keyword topic.
    if (topic.Lines.empty() && ctx.held != nullptr) {
      std::optional<Text255>& probe = ctx.held->keyword_probes[i];
      if (!probe) probe = *stored;
    }
    if (!topic.Lines.empty() && topic.Lines.back() == *stored) continue;
    AddIndexLine(topic, state.CurrentName(), state.CurrentTitle, state.Entry, ctx.mark);
  }
}

std::size_t FindTableWord(const char* text, std::size_t n) {
  // The only characters whose upper-case form is one of T, A, B, L, E are those letters in
  // either case, and setting bit 0x20 maps exactly those two to the lower-case letter.
  constexpr std::string_view kWord = "table";
  if (n < kWord.size()) return std::string_view::npos;
  const std::size_t last = n - kWord.size();  // the last position the word can stand at
  const auto matches_at = [&](std::size_t i) {
    for (std::size_t k = 0; k < kWord.size(); ++k) {
      if ((static_cast<unsigned char>(text[i + k]) | 0x20) != kWord[k]) return false;
    }
    return true;
  };
#if defined(__SSE2__)
  // Sixteen positions at a time, those where a T stands before an A.
  const __m128i bit = _mm_set1_epi8(0x20);
  const __m128i t = _mm_set1_epi8('t');
  const __m128i a = _mm_set1_epi8('a');
  for (std::size_t block = 0; block <= last; block += 16) {
    const char* at = text + block;
    const __m128i here = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), bit);
    const __m128i next =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), bit);
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, t), _mm_cmpeq_epi8(next, a))));
    while (mask != 0) {
      const std::size_t p = block + static_cast<std::size_t>(__builtin_ctz(mask));
      if (p > last) return std::string_view::npos;
      if (matches_at(p)) return p;
      mask &= mask - 1;
    }
  }
#else
  for (std::size_t i = 0; i <= last; ++i) {
    if (matches_at(i)) return i;
  }
#endif
  return std::string_view::npos;
}

std::optional<Text255> TableMarkerNumber(const Text255& line, std::size_t p) {
  // p is the 0-based position of "TABLE"; the number begins one character after its end
  // (that character itself is not looked at) and takes four or five characters.
  if (p == std::string_view::npos || p + 10 > line.size()) return std::nullopt;
  const unsigned char first = line.at(p + 6);
  if (!IsDigit(first) &&
      std::string_view("CFMPR").find(static_cast<char>(first)) == std::string_view::npos) {
    return std::nullopt;
  }
  if (!IsDigit(line.at(p + 7)) || !IsDigit(line.at(p + 8)) || !IsDigit(line.at(p + 9))) {
    return std::nullopt;
  }
  // Newer releases number their tables with five characters ("Table 01680", "Table P0001").
  const std::size_t length = IsDigit(line.at(p + 10)) ? 5 : 4;
  return line.Slice(p + 6, length);
}

std::optional<Text255> TableMarkerNumber(const Text255& line) {
  char padded[Text255::kMax + kTableWordSlack] = {};
  std::memcpy(padded, line.view().data(), line.size());
  return TableMarkerNumber(line, FindTableWord(padded, line.size()));
}

Text255 TakeCaption(TopicBody& source, Console& console) {
  if (source.Lines.empty()) return Text255();
  const Text255& last = source.Lines.back();
  if (last.empty() || last == " ") return Text255();
  std::string caption = last.str();
  source.Lines.pop_back();
  // Each pair of marks was one link of the line and so the last link targets of the topic.
  for (std::size_t open = caption.find(kLinkMark); open != std::string::npos;
       open = caption.find(kLinkMark)) {
    caption.erase(open, 1);
    const std::size_t close = caption.find(kLinkMark);
    if (close == std::string::npos) {
      console.Line("error 5");
    } else {
      caption.erase(close, 1);
    }
    if (!source.LinkTargets.empty()) source.LinkTargets.RemoveLast();
  }
  return Text255(caption);
}

void OpenTable(ReaderContext& ctx, ReaderState& state, const Text255& line, const Text255& number,
               const PreparedMark* mark) {
  const Text255 caption =
      TakeCaption(state.TableOpen ? *state.TableBody : *state.CurrentBody, ctx.console);
  if (state.TableOpen) CloseTable(ctx, state);
  state.TableBody = std::make_unique<TopicBody>(1, 1);
  state.TableOpen = true;
  state.TableName = ctx.Claim(Text255("#") + number.view());
  if (!caption.empty()) {
    // The caption still begins with the space it was stored with.
    AddMarkedLine(caption, *state.TableBody, state.Entry, ctx.mark);
    AddMarkedLine(state.TableName + caption.view(), *state.CurrentBody, state.Entry, ctx.mark);
    state.TableBody->SetTitle(caption);
    AddIndexLine(IndexBody(ctx.topics.Categories.TablesTopic), state.CurrentName(),
                 TablesIndexLine(state, caption.view()), state.Entry, ctx.mark);
  } else {
    state.CaptionPending = true;
  }
  AddMarkedLine(line, *state.TableBody, state.Entry, ctx.mark, mark);
}

void AddTableLine(ReaderContext& ctx, ReaderState& state, const Text255& line,
                  const PreparedMark* mark) {
  if (state.CaptionPending) {
    AddMarkedLine(state.TableName + " " + line.view(), *state.CurrentBody, state.Entry, ctx.mark);
    state.TableBody->SetTitle(line);
    AddIndexLine(IndexBody(ctx.topics.Categories.TablesTopic), state.CurrentName(),
                 TablesIndexLine(state, (Text255(" ") + line.view()).view()), state.Entry,
                 ctx.mark);
    state.CaptionPending = false;
  }
  AddMarkedLine(line, *state.TableBody, state.Entry, ctx.mark, mark);
}

void CloseTable(ReaderContext& ctx, ReaderState& state) {
  // The subtitle is written before the lines, so its one link, back to the topic that holds
  // the table, is the table's first.
  state.TableBody->AddLinkTargetFirst(state.CurrentName());
  state.TableBody->SetSubtitle(state.CurrentTitle);
  ctx.Register(state.TableName, std::move(state.TableBody));
  state.TableOpen = false;
}

}  // namespace wrenbic
