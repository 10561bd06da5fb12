#include "source/table_topic.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "source/index_topics.h"
#include "source/topic_index.h"

namespace wrenbic {
namespace {

const std::size_t kTablesPosition = CategoryPosition(&CategoryTopics::TablesTopic);

// A line put together from pieces, cut to 255 characters as a Text255 would be, on the
// stack: the lines a table adds are made, marked and dropped, and most are too long for a
// text without a block of its own.
class JoinedLine {
 public:
  JoinedLine& Append(std::string_view piece) {
    const std::size_t n = std::min(piece.size(), Text255::kMax - size_);
    if (n == 0) return *this;  // an empty piece may have no bytes to point at
    std::memcpy(bytes_ + size_, piece.data(), n);
    size_ += n;
    return *this;
  }
  std::string_view view() const { return std::string_view(bytes_, size_); }

 private:
  char bytes_[Text255::kMax];
  std::size_t size_ = 0;
};

// The line " " + L that names the table and the topic holding it, for the tables topic:
// TableName, a space, the linked CurrentName, then `text`.
JoinedLine TablesIndexLine(const ReaderState& state, std::string_view text,
                           std::string_view lead = {}) {
  JoinedLine line;
  line.Append(state.TableName.view()).Append(" ");
  // Before the name's opening mark the stored line holds the space AddMarkedLine puts in
  // front, TableName with the two marks it gains as a table reference, and the blank.
  line.Append(LinkedName(state.CurrentName().view(), 1 + state.TableName.size() + 2 + 1).view());
  line.Append(lead).Append(text);
  return line;
}

}  // namespace

Text255 TakeCaption(TopicBody& source, Console& console) {
  if (source.Lines.empty()) return Text255();
  const std::string_view last = source.Lines.View(source.Lines.size() - 1);
  if (last.empty() || last == " ") return Text255();
  // The line without its marks, copied a stretch between marks at a time.
  char caption[Text255::kMax];
  std::size_t size = 0;
  std::size_t marks = 0;
  for (std::size_t from = 0;;) {
    const void* found = std::memchr(last.data() + from, kLinkMark, last.size() - from);
    const std::size_t to =
        found == nullptr ? last.size()
                         : static_cast<std::size_t>(static_cast<const char*>(found) - last.data());
    std::memcpy(caption + size, last.data() + from, to - from);
    size += to - from;
    if (found == nullptr) break;
    ++marks;
    from = to + 1;
  }
  source.Lines.pop_back();
  // Each pair of marks was one link of the line and so the last link targets of the topic; a
  // mark left without its partner counts as a link too.
  for (std::size_t pair = 0; pair < (marks + 1) / 2; ++pair) {
    if (2 * pair + 1 == marks) console.Line("error 5");
    if (!source.LinkTargets.empty()) source.LinkTargets.RemoveLast();
  }
  return Text255(std::string_view(caption, size));
}

void OpenTable(ReaderOutput& out, ReaderState& state, std::string_view line,
               const Text255& number) {
  Text255 caption =
      TakeCaption(state.TableOpen ? *state.TableBody : *state.CurrentBody, out.console());
  if (state.TableOpen) CloseTable(out, state);
  state.TableBody = out.NewBody(SwapStore::Stream::kSide);
  state.TableOpen = true;
  state.TableName = out.UniqueName(Text255("#") + number.view());
  if (!caption.empty()) {
    // The caption still begins with the space it was stored with.
    AddMarkedLine(caption, *state.TableBody, state.Entry, out.mark());
    AddMarkedLine(JoinedLine().Append(state.TableName.view()).Append(caption.view()).view(),
                  *state.CurrentBody, state.Entry, out.mark());
    out.AddIndexLine(kTablesPosition, state.CurrentName(),
                     TablesIndexLine(state, caption.view()).view(), state.Entry);
    state.TableBody->Title = std::move(caption);
  } else {
    state.CaptionPending = true;
  }
  AddMarkedSpacedLine(line, *state.TableBody, state.Entry, out.mark());
}

void TakePendingCaption(ReaderOutput& out, ReaderState& state, std::string_view line) {
  AddMarkedLine(JoinedLine().Append(state.TableName.view()).Append(" ").Append(line).view(),
                *state.CurrentBody, state.Entry, out.mark());
  state.TableBody->SetTitle(Text255(line));
  out.AddIndexLine(kTablesPosition, state.CurrentName(), TablesIndexLine(state, line, " ").view(),
                   state.Entry);
  state.CaptionPending = false;
}

void CloseTable(ReaderOutput& out, ReaderState& state) {
  // The subtitle is written before the lines, so its one link, back to the topic that holds
  // the table, is the table's first.
  state.TableBody->AddLinkTargetFirst(state.CurrentName());
  state.TableBody->SetSubtitle(state.CurrentTitle);
  out.Register(state.TableName, std::move(state.TableBody));
  state.TableOpen = false;
}

}  // namespace wrenbic
