#pragma once

#include <cstddef>
#include <string_view>

#include "help/topic_body.h"
#include "source/index_topics.h"
#include "source/reader_output.h"
#include "source/reader_state.h"
#include "text/text255.h"
#include "xref/link_marker.h"

namespace wrenbic {

// LinkMark + name + LinkMark, the visible half of a link whose target is the whole name.
// `lead` is the number of characters that stand before the opening mark in the line as it is
// finally stored (for a line given to AddMarkedLine, count the space it puts in front). When
// the closing mark would land beyond the 255th character of that line, the visible copy of
// the name is cut so that the mark is the 255th; a name that fits is never shortened.
Text255 LinkedName(std::string_view name, std::size_t lead);

// The position (IndexTopicAt) of the category topic the current topic is listed in when it
// closes, chosen by the file name; npos when it is listed in none. The file name's part is
// worked out at the file's first topic and kept in the state.
std::size_t CategoryFor(ReaderState& state);

// At the close of a topic: lists it in its category topic, if it has one.
void RouteTopic(ReaderOutput& out, ReaderState& state);

// On an INT title line of interrupt n (CurrentTitle already made from the line): lists the
// topic in that interrupt's topic.
void AddInterruptIndex(ReaderOutput& out, ReaderState& state, unsigned n);

// For every body line (`upper` is its upper-case form): lists the topic in each keyword topic
// whose keyword the line holds, unless that topic's last line already lists it.
void AddKeywordIndex(ReaderOutput& out, ReaderState& state, std::string_view upper);

}  // namespace wrenbic
