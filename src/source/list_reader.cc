#include "source/list_reader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "help/topic_body.h"
#include "help/upper_case.h"
#include "platform/line_reader.h"
#include "source/reader_state.h"
#include "source/separator.h"
#include "source/topic_index.h"

namespace wrenbic {
namespace {

// Character tests on the upper-case copy of a line; a position past its end fails them all.
bool IsHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsHexX(unsigned char c) { return IsHex(c) || c == 'X'; }

// True when the characters at 0-based positions first .. first+count-1 all pass `test`.
template <typename Test>
bool All(const Text255& u, std::size_t first, std::size_t count, Test test) {
  for (std::size_t i = first; i < first + count; ++i) {
    if (!test(u.at(i))) return false;
  }
  return true;
}

bool StartsWith(const Text255& u, std::string_view prefix) {
  return u.view().substr(0, prefix.size()) == prefix;
}

unsigned HexValue(unsigned char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

std::string PadLeft(std::string_view text, std::size_t width) {
  std::string padded;
  if (text.size() < width) padded.assign(width - text.size(), ' ');
  padded.append(text);
  return padded;
}

// A separator line starts a new topic (it is never stored). Fourteen dashes are a rule drawn
// inside an entry, not a separator.
bool IsSeparator(const Text255& line, const ReaderState& state) {
  return !line.empty() && state.FixedTitle.empty() && line[0] == '-' &&
         line.view().find("--------") != std::string_view::npos && line.view() != "--------------";
}

// The 0-based position where the title text of a title line begins, or npos when the line
// is no title line. `u` is the upper-case form of the line. The prefixes of the forms differ,
// so at most one applies. Sets *interrupt to the interrupt number of an INT line.
std::size_t TitleStart(const Text255& u, const ReaderState& state, int* interrupt) {
  constexpr std::size_t kNone = std::string_view::npos;
  *interrupt = -1;
  if (StartsWith(u, "INT ")) {
    // INT, two hex digits: only in files of the interrupt list itself.
    if (!All(u, 4, 2, IsHex) || state.UpperFileName.find("INT") == std::string::npos) {
      return kNone;
    }
    *interrupt = static_cast<int>(HexValue(u.at(4)) * 16 + HexValue(u.at(5)));
    return 6;
  }
  if (StartsWith(u, "CMOS ")) {
    // CMOS xxh, or a range CMOS xxh-xxh.
    if (!All(u, 5, 2, IsHex) || u.at(7) != 'H') return kNone;
    if (u.at(8) == '-' && All(u, 9, 2, IsHex) && u.at(11) == 'H') return 12;
    return 8;
  }
  if (StartsWith(u, "CALL ")) {
    // CALL xxxxh:xxxxh
    if (All(u, 5, 4, IsHexX) && u.at(9) == 'H' && u.at(10) == ':' && All(u, 11, 4, IsHexX) &&
        u.at(15) == 'H') {
      return 16;
    }
    return kNone;
  }
  if (StartsWith(u, "MEM ")) {
    // MEM xxxxh:xxxxh, or MEM xxxxxxxxh
    if (!All(u, 4, 4, IsHexX)) return kNone;
    if (u.at(8) == 'H' && u.at(9) == ':' && All(u, 10, 4, IsHexX) && u.at(14) == 'H') return 15;
    if (All(u, 8, 4, IsHexX) && u.at(12) == 'H') return 13;
    return kNone;
  }
  if (StartsWith(u, "MSR ")) {
    // MSR xxxxxxxxh
    if (All(u, 4, 8, IsHexX) && u.at(12) == 'H') return 13;
    return kNone;
  }
  if (StartsWith(u, "OPCODE ")) {
    // OPCODE word, where the word occurs in the topic's key. The word ends before the first
    // space from 1-based column 8 on, or before the last column when there is none.
    const std::size_t n = u.size();
    std::size_t i = n;  // 1-based column
    for (std::size_t col = 8; col <= n; ++col) {
      if (u.at(col - 1) == ' ') {
        i = col;
        break;
      }
    }
    if (i <= 8) return kNone;
    const std::string_view word = u.view().substr(7, i - 8);
    if (UpperCopy(state.TopicKey.view()).find(word) == std::string::npos) return kNone;
    return i - 1;
  }
  if (StartsWith(u, "PORT ")) {
    // PORT xxxx, or a range PORT xxxx-xxx with '?' for unknown digits.
    if (!All(u, 5, 4, IsHex)) return kNone;
    const auto hex_or_query = [](unsigned char c) { return IsHex(c) || c == '?'; };
    const unsigned char last = u.at(13);
    if (u.at(9) == '-' && All(u, 10, 3, hex_or_query) && (last == ' ' || hex_or_query(last))) {
      return 14;
    }
    return 9;
  }
  return kNone;
}

class ListFile {
 public:
  ListFile(ReaderContext& ctx, const std::string& file_name, const Text255& fixed_title)
      : ctx_(ctx) {
    state_.FileName = file_name;
    state_.UpperFileName = UpperCopy(std::string_view(file_name));
    state_.FixedTitle = fixed_title;
    for (const NamedTopic& keyword : ctx.topics.KeywordTopics) {
      state_.UpperKeywords.push_back(UpperCopy(keyword.Name.view()));
    }
  }

  void Read(LineReader& reader) {
    if (!state_.FixedTitle.empty()) {
      state_.TopicKey = state_.FixedTitle;
      state_.Entry = EntryContext{};
      StartTopic(/*show_progress=*/false);
    }
    Text255 line;
    while (reader.ReadLine(&line)) {
      if (IsSeparator(line, state_)) {
        Separator(line);
      } else if (state_.InTopic) {
        BodyLine(std::move(line));
      }
      // Anything else (before the first separator, or in a SECTION) is dropped.
    }
    if (state_.TableOpen) CloseTable(ctx_, state_);
    if (state_.TopicPending) CloseTopic();
  }

 private:
  void Separator(const Text255& line) {
    if (state_.TableOpen) CloseTable(ctx_, state_);
    if (state_.TopicPending) CloseTopic();
    DecodedSeparator decoded = DecodeSeparatorLine(line, state_.FileName, ctx_.console);
    state_.TopicKey = std::move(decoded.TopicKey);
    state_.Entry = std::move(decoded.entry);
    if (UpperCopy(state_.TopicKey.view()) == "SECTION") {
      state_.InTopic = false;
      return;
    }
    StartTopic(/*show_progress=*/true);
  }

  void StartTopic(bool show_progress) {
    state_.CurrentBody = std::make_unique<TopicBody>(1, 1);
    state_.InTopic = true;
    state_.TopicPending = true;
    state_.TopicKey = UniqueName(state_.TopicKey, ctx_.used_names, ctx_.console);
    // Index lines show the title behind the linked name; the stored line gets a space in
    // front, so a very long name is shortened to keep its closing mark.
    state_.BareTitle = LinkedName(state_.TopicKey.view(), 1);
    state_.CurrentTitle = state_.BareTitle;
    if (show_progress) {
      ctx_.console.Progress(PadLeft(state_.TopicKey.view(), 31) + " mem - " +
                            PadLeft(std::to_string(ctx_.memory.LargestBlock()), 8));
    }
  }

  void BodyLine(Text255 line) {
    ExpandTabs(line);
    const Text255 upper = UpperCopy(line);

    int interrupt = -1;
    const std::size_t title_start = TitleStart(upper, state_, &interrupt);
    if (title_start != std::string_view::npos) {
      state_.CurrentTitle = state_.BareTitle + line.Slice(title_start).view();
      if (interrupt >= 0) AddInterruptIndex(ctx_, state_, static_cast<unsigned>(interrupt));
    }
    // Without a title line, the first line with text gives the title.
    if (state_.CurrentTitle == state_.BareTitle && !line.empty()) {
      state_.CurrentTitle = state_.BareTitle + " " + line.view();
    }

    AddKeywordIndex(ctx_, state_, upper);

    if (std::optional<Text255> number = TableMarkerNumber(line, upper)) {
      OpenTable(ctx_, state_, line, *number);
      return;
    }
    if (state_.TableOpen) {
      AddTableLine(ctx_, state_, line);
    } else {
      AddMarkedLine(line, *state_.CurrentBody, state_.Entry, ctx_.mark);
    }
  }

  void CloseTopic() {
    RouteTopic(ctx_, state_);
    state_.CurrentBody->SetTitle(StripLinkMarks(state_.CurrentTitle));
    ctx_.directory.Insert(
        MakeTopicEntry(state_.TopicKey, std::move(state_.CurrentBody), ctx_.swap));
    state_.TopicPending = false;
  }

  ReaderContext& ctx_;
  ReaderState state_;
};

}  // namespace

bool ProcessFile(ReaderContext& ctx, const std::string& file_name, const Text255& fixed_title) {
  int error = 0;
  std::unique_ptr<InputFile> file = OpenInputAnyCase(ctx.files, file_name, &error);
  if (file == nullptr) return false;
  LineReader reader(std::move(file));
  ctx.console.Line("processing " + file_name + std::string(38, ' '));

  ListFile list(ctx, file_name, fixed_title);
  list.Read(reader);

  // A failed read or close of a list file ends it like its end, without a report.
  int close_error = 0;
  reader.Close(&close_error);
  return true;
}

Text255 StripLinkMarks(const Text255& s) {
  std::string stripped;
  stripped.reserve(s.size());
  for (char c : s.view()) {
    if (c != kLinkMark) stripped.push_back(c);
  }
  return Text255(stripped);
}

}  // namespace wrenbic
