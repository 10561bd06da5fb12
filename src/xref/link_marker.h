#pragma once

#include <string_view>

#include "help/topic_body.h"
#include "text/text255.h"
#include "xref/mark_context.h"

namespace wrenbic {

// Marks every reference of `line` (table references and the rows of the reference table) as
// a link, records the links' keys in the topic in text order, and appends " " + the marked
// line to the topic. The line may already hold complete links whose keys are recorded.
// Records in `entry` what each line's marking would otherwise find out about its texts
// again; call it once they are final (the marking is the same either way).
void SettleEntry(EntryContext& entry);

void AddMarkedLine(std::string_view line, TopicBody& topic, const EntryContext& entry,
                   MarkContext& mark);
// The same for a line that stands right after a space, with line_scan::kReadPast characters
// after it that can be read: a line with nothing to mark is stored without a copy.
void AddMarkedSpacedLine(std::string_view line, TopicBody& topic, const EntryContext& entry,
                         MarkContext& mark);

}  // namespace wrenbic
