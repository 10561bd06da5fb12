#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "help/topic_body.h"
#include "platform/console.h"
#include "source/list_reader.h"
#include "source/reader_state.h"
#include "text/text255.h"
#include "xref/link_marker.h"
#include "xref/prepared_marks.h"

namespace wrenbic {

// LinkMark + name + LinkMark, the visible half of a link whose target is the whole name.
// `lead` is the number of characters that stand before the opening mark in the line as it is
// finally stored (for a line given to AddMarkedLine, count the space it puts in front). When
// the closing mark would land beyond the 255th character of that line, the visible copy of
// the name is cut so that the mark is the 255th; a name that fits is never shortened.
Text255 LinkedName(std::string_view name, std::size_t lead);

// Adds an index line to `topic`: appends `target` to its link targets, then marks and stores
// `line`, whose first link is the one to `target`.
void AddIndexLine(TopicBody& topic, const Text255& target, const Text255& line,
                  const EntryContext& entry, MarkContext& mark);

// The category topic the current topic is listed in when it closes, chosen by the file name;
// null when it is listed in none.
NamedTopic* CategoryFor(IndexTopics& topics, const ReaderState& state);

// At the close of a topic: lists it in its category topic, if it has one.
void RouteTopic(ReaderContext& ctx, ReaderState& state);

// On an INT title line of interrupt n (CurrentTitle already made from the line): lists the
// topic in that interrupt's topic.
void AddInterruptIndex(ReaderContext& ctx, ReaderState& state, unsigned n);

// For every body line (`upper` is its upper-case form): lists the topic in each keyword topic
// whose keyword the line holds, unless that topic's last line already lists it.
void AddKeywordIndex(ReaderContext& ctx, ReaderState& state, std::string_view upper);

// The table number when the line is a table marker: the four characters after the first
// "TABLE" and one blank (a digit or C, F, M, P, R, then three digits), or five when a further
// digit follows. "TABLE" is found in any letter case.
std::optional<Text255> TableMarkerNumber(const Text255& line);
// The same when the first "TABLE" of the line stands at `table_at` (npos: it has none).
std::optional<Text255> TableMarkerNumber(const Text255& line, std::size_t table_at);

// The position of the first "TABLE" in any letter case in the n characters at `text`, or
// npos. Reads up to kTableWordSlack bytes beyond text[n - 1], which must be readable (what
// they hold does not matter).
inline constexpr std::size_t kTableWordSlack = 16;
std::size_t FindTableWord(const char* text, std::size_t n);

// Takes the last line out of `source` as a table caption when it holds text, without its
// LinkMarks and without their link targets ("error 5" for an unpaired mark). Empty when the
// last line is missing, empty or a single space; `source` is then unchanged.
Text255 TakeCaption(TopicBody& source, Console& console);

// A table marker line: closes the open table, opens the table topic `number` with the line
// before the marker as its caption (or waits for one), and stores the marker line in it.
void OpenTable(ReaderContext& ctx, ReaderState& state, const Text255& line, const Text255& number,
               const PreparedMark* mark = nullptr);

// A body line that is not a marker while a table is open: takes it as the pending caption if
// one is awaited, then stores it in the table topic.
void AddTableLine(ReaderContext& ctx, ReaderState& state, const Text255& line,
                  const PreparedMark* mark = nullptr);

// Registers the open table topic, its subtitle linking back to the topic that holds it.
void CloseTable(ReaderContext& ctx, ReaderState& state);

}  // namespace wrenbic
