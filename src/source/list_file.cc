#include "source/list_file.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "help/topic_body.h"
#include "source/separator.h"
#include "source/strip_link_marks.h"
#include "source/table_marker.h"
#include "source/table_topic.h"
#include "source/title_words.h"
#include "source/topic_index.h"
#include "text/expand_tabs.h"
#include "text/short_copy.h"
#include "text/upper_case.h"
#include "xref/line_scan.h"
#include "xref/link_marker.h"

namespace wrenbic {
namespace {

// Character tests on the upper-case form of a line; a position past its end fails them all.
bool IsHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsHexX(unsigned char c) { return IsHex(c) || c == 'X'; }

// The title forms only ever look at the first 16 columns, except OPCODE's word.
constexpr std::size_t kTitleColumns = 16;

// The upper-case form of the current line, made as far as it is asked for: the title forms
// need its first columns only, the keyword index and an OPCODE line the whole of it.
class UpperLine {
 public:
  void Reset(std::string_view line) {
    line_ = line;
    done_ = 0;
  }
  // The first n characters (fewer when the line is shorter).
  std::string_view Prefix(std::size_t n) {
    n = std::min(n, line_.size());
    for (; done_ < n; ++done_) text_[done_] = UpperChar(line_[done_]);
    return std::string_view(text_, n);
  }
  std::string_view Whole() { return Prefix(line_.size()); }

 private:
  std::string_view line_;
  std::size_t done_ = 0;
  char text_[Text255::kMax];
};

// The character at 0-based position i of u as an unsigned code; 0 past its end.
unsigned char At(std::string_view u, std::size_t i) {
  return i < u.size() ? static_cast<unsigned char>(u[i]) : 0;
}

// True when the characters at 0-based positions first .. first+count-1 all pass `test`.
template <typename Test>
bool All(std::string_view u, std::size_t first, std::size_t count, Test test) {
  for (std::size_t i = first; i < first + count; ++i) {
    if (!test(At(u, i))) return false;
  }
  return true;
}

unsigned HexValue(unsigned char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// TitleStart for a line whose first letter begins a title word (`upper` shows the line).
std::size_t TitleStartOfWord(UpperLine& upper, const ReaderState& state, int* interrupt) {
  constexpr std::size_t kNone = std::string_view::npos;
  // The prefixes are at most seven characters long; the columns behind them are made upper
  // case only for a line that has one.
  if (!StartsWithTitleWord(upper.Prefix(kTitleWordColumns))) return kNone;
  const std::string_view u = upper.Prefix(kTitleColumns);
  if (u.starts_with("INT ")) {
    // INT, two hex digits: only in files of the interrupt list itself.
    if (!All(u, 4, 2, IsHex) || state.File.UpperFileName.find("INT") == std::string::npos) {
      return kNone;
    }
    *interrupt = static_cast<int>(HexValue(At(u, 4)) * 16 + HexValue(At(u, 5)));
    return 6;
  }
  if (u.starts_with("CMOS ")) {
    // CMOS xxh, or a range CMOS xxh-xxh.
    if (!All(u, 5, 2, IsHex) || At(u, 7) != 'H') return kNone;
    if (At(u, 8) == '-' && All(u, 9, 2, IsHex) && At(u, 11) == 'H') return 12;
    return 8;
  }
  if (u.starts_with("CALL ")) {
    // CALL xxxxh:xxxxh
    if (All(u, 5, 4, IsHexX) && At(u, 9) == 'H' && At(u, 10) == ':' && All(u, 11, 4, IsHexX) &&
        At(u, 15) == 'H') {
      return 16;
    }
    return kNone;
  }
  if (u.starts_with("MEM ")) {
    // MEM xxxxh:xxxxh, or MEM xxxxxxxxh
    if (!All(u, 4, 4, IsHexX)) return kNone;
    if (At(u, 8) == 'H' && At(u, 9) == ':' && All(u, 10, 4, IsHexX) && At(u, 14) == 'H') {
      return 15;
    }
    if (All(u, 8, 4, IsHexX) && At(u, 12) == 'H') return 13;
    return kNone;
  }
  if (u.starts_with("MSR ")) {
    // MSR xxxxxxxxh
    if (All(u, 4, 8, IsHexX) && At(u, 12) == 'H') return 13;
    return kNone;
  }
  if (u.starts_with("OPCODE ")) {
    // OPCODE word, where the word occurs in the topic's key. The word runs from the eighth
    // character to the first space after it, or to the end of the line when there is none
    // (the title text is then empty).
    const std::string_view whole = upper.Whole();
    const std::size_t space = whole.find(' ', 7);
    const std::size_t end = space == std::string_view::npos ? whole.size() : space;
    if (end <= 7) return kNone;
    const std::string_view word = whole.substr(7, end - 7);
    if (state.UpperTopicKey.find(word) == std::string::npos) return kNone;
    return end;
  }
  if (u.starts_with("PORT ")) {
    // PORT xxxx, or a range PORT xxxx-xxx with '?' for unknown digits.
    if (!All(u, 5, 4, IsHex)) return kNone;
    const auto hex_or_query = [](unsigned char c) { return IsHex(c) || c == '?'; };
    const unsigned char last = At(u, 13);
    if (At(u, 9) == '-' && All(u, 10, 3, hex_or_query) && (last == ' ' || hex_or_query(last))) {
      return 14;
    }
    return 9;
  }
  return kNone;
}

// The 0-based position where the title text of a title line begins, or npos when the line
// is no title line. The prefixes of the forms differ, so at most one applies. Sets *interrupt
// to the interrupt number of an INT line.
inline std::size_t TitleStart(std::string_view line, UpperLine& upper, const ReaderState& state,
                              int* interrupt) {
  *interrupt = -1;
  // Most lines are told apart by their first letter, before any of them is made upper case.
  if (line.empty() || !BeginsTitleWord(static_cast<char>(UpperChar(line[0])))) {
    return std::string_view::npos;
  }
  return TitleStartOfWord(upper, state, interrupt);
}

// The progress line of a topic: its name right-aligned in 31 columns (a longer name whole),
// " mem - ", and the free-memory figure right-aligned in 8.
void ShowProgress(Console& console, std::string_view name, std::int32_t free_memory) {
  char text[31 + Text255::kMax + 7 + 16];
  std::size_t length = 0;
  if (name.size() < 31) {
    std::memset(text, ' ', 31 - name.size());
    length = 31 - name.size();
  }
  std::memcpy(text + length, name.data(), name.size());
  length += name.size();
  std::memcpy(text + length, " mem - ", 7);
  length += 7;
  char digits[16];
  const std::size_t count = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, free_memory).ptr - digits);
  if (count < 8) {
    std::memset(text + length, ' ', 8 - count);
    length += 8 - count;
  }
  std::memcpy(text + length, digits, count);
  length += count;
  console.Progress(std::string_view(text, length));
}

class ListFile {
 public:
  ListFile(ReaderOutput& out, const ListFileFacts& facts) : out_(out), state_(facts) {}

  void Read(LineReader& lines) {
    const bool fixed_title = !state_.File.FixedTitle.empty();
    if (fixed_title) {
      state_.TopicKey = state_.File.FixedTitle;
      state_.Entry = EntryContext{};
      SettleEntry(state_.Entry);
      StartTopic(/*show_progress=*/false);
    }
    static_assert(LineReader::kViewSlack >= kTabInputSlack);
    static_assert(kTabOutputSize >= Text255::kMax + kTableWordSlack);
    // The line, its tabs expanded, after a space: the line as a topic stores it.
    char spaced[1 + std::max(kTabOutputSize, Text255::kMax + line_scan::kReadPast)] = {' '};
    char* const expanded = spaced + 1;
    std::string_view raw;
    LineReader::Hints hints;
    while (lines.ReadLine(&raw, &hints)) {
      if (IsSeparatorLine(raw, fixed_title)) {
        line_.Clear();
        line_.Append(raw);
        Separator(line_);
      } else if (state_.InTopic) {
        // Copied once, after the space, its tabs expanded where it has any.
        std::size_t length = raw.size();
        if (hints.tabs) {
          length = ExpandTabs(raw.data(), raw.size(), expanded);
        } else {
          CopyShort(expanded, raw.data(), length);
        }
        // A line without the letters "tab" holds no "TABLE"; tabs stand for spaces only.
        BodyLine(std::string_view(expanded, length),
                 hints.tab_letters ? FindTableWord(expanded, length) : std::string_view::npos);
      }
      // Anything else (before the first separator, or in a SECTION) is dropped.
    }
    if (state_.TableOpen) CloseTable(out_, state_);
    if (state_.TopicPending) CloseTopic();
  }

 private:
  void Separator(const Text255& line) {
    if (state_.TableOpen) CloseTable(out_, state_);
    if (state_.TopicPending) CloseTopic();
    DecodedSeparator decoded = DecodeSeparatorLine(line, state_.File.FileName, out_.console());
    state_.TopicKey = std::move(decoded.TopicKey);
    state_.Entry = std::move(decoded.entry);
    SettleEntry(state_.Entry);
    if (IsSectionKey(state_.TopicKey.view())) {
      state_.InTopic = false;
      return;
    }
    StartTopic(/*show_progress=*/true);
  }

  void StartTopic(bool show_progress) {
    state_.CurrentBody = out_.NewBody(SwapStore::Stream::kMain);
    state_.InTopic = true;
    state_.TopicPending = true;
    state_.TopicKey = out_.UniqueName(state_.TopicKey);
    state_.UpperTopicKey.assign(state_.TopicKey.view());
    UpperInPlace(state_.UpperTopicKey);
    // Index lines show the title behind the linked name; the stored line gets a space in
    // front, so a very long name is shortened to keep its closing mark.
    state_.BareTitle = LinkedName(state_.TopicKey.view(), 1);
    SetTitleText(std::string_view());
    if (show_progress) {
      ShowProgress(out_.console(), state_.TopicKey.view(), out_.LargestBlock());
    }
  }

  // CurrentTitle := BareTitle + text (cut to 255 characters), in the title's own buffer.
  void SetTitleText(std::string_view text) {
    state_.CurrentTitle.Clear();
    state_.CurrentTitle.Append(state_.BareTitle.view());
    state_.CurrentTitle.Append(text);
  }

  // `line` has its tabs expanded; its first "TABLE" (in any letter case) stands at
  // `table_at`, or it has none.
  void BodyLine(std::string_view line, std::size_t table_at) {
    upper_.Reset(line);

    int interrupt = -1;
    const std::size_t title_start = TitleStart(line, upper_, state_, &interrupt);
    if (title_start != std::string_view::npos) {
      SetTitleText(line.substr(std::min(title_start, line.size())));
      if (interrupt >= 0) AddInterruptIndex(out_, state_, static_cast<unsigned>(interrupt));
    }
    // Without a title line, the first line with text gives the title. CurrentTitle always
    // begins with BareTitle, so it is still bare exactly when it is no longer.
    if (state_.CurrentTitle.size() == state_.BareTitle.size() && !line.empty()) {
      SetTitleText(" ");
      state_.CurrentTitle.Append(line);
    }

    if (!state_.File.UpperKeywords.empty()) AddKeywordIndex(out_, state_, upper_.Whole());

    if (table_at != std::string_view::npos) {
      if (std::optional<Text255> number = TableMarkerNumber(line, table_at)) {
        OpenTable(out_, state_, line, *number);
        return;
      }
    }
    if (state_.TableOpen) {
      AddTableLine(out_, state_, line, /*spaced=*/true);
    } else {
      AddMarkedSpacedLine(line, *state_.CurrentBody, state_.Entry, out_.mark());
    }
  }

  void CloseTopic() {
    RouteTopic(out_, state_);
    state_.CurrentBody->Title = StripLinkMarks(state_.CurrentTitle);
    out_.Register(state_.TopicKey, std::move(state_.CurrentBody));
    state_.TopicPending = false;
  }

  ReaderOutput& out_;
  ReaderState state_;
  Text255 line_;
  UpperLine upper_;
};

}  // namespace

ListFileFacts MakeListFileFacts(const IndexTopics& topics, const std::string& file_name,
                                const Text255& fixed_title) {
  ListFileFacts facts;
  facts.FileName = file_name;
  facts.UpperFileName = UpperCopy(std::string_view(file_name));
  facts.FixedTitle = fixed_title;
  for (const NamedTopic& keyword : topics.KeywordTopics) {
    facts.UpperKeywords.push_back(UpperCopy(keyword.Name.view()));
  }
  return facts;
}

void ReadTopics(ReaderOutput& out, LineReader& lines, const ListFileFacts& facts) {
  ListFile list(out, facts);
  list.Read(lines);
}

}  // namespace wrenbic
