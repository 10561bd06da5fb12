#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "help/swap_store.h"
#include "help/topic_body.h"
#include "help/topic_directory.h"
#include "help/unique_name.h"
#include "help/used_names.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "source/file_plan.h"
#include "source/index_topics.h"
#include "source/reader_output.h"
#include "text/text255.h"

namespace wrenbic {

// Who and what this program is, as the banner, the about topic and the index credits say.
inline constexpr std::string_view kProgramName = "Wrenbic";
inline constexpr std::string_view kProgramVersion = "1.0";
inline constexpr std::string_view kProgramMaker = "the Wrenbic team";
// The project's web address. It names the about topic and is a link in the index topic.
inline constexpr std::string_view kHomePageAddress = "wrenbic.example.org";
inline constexpr std::string_view kContactAddress = "team@wrenbic.example.org";

// The name of the index topic; the leading space sorts it before every list entry.
inline constexpr std::string_view kIndexTopicName = " INTERRUPT LIST INDEX ";
// The file whose first two lines give the index topic its title and subtitle.
inline constexpr std::string_view kIndexTitleFile = "interrup.1st";

// Every input file, in the order in which it is read.
inline constexpr std::array<FilePlanEntry, 16> kFilePlan{{
    {"interrup.1st", "", false},
    {"category.key", "", false},
    {"86bugs.lst", "86 Bugs", false},
    {"biblio.lst", "", false},
    {"cmos.lst", "", false},
    {"farcall.lst", "", false},
    {"glossary.lst", "Glossary of The Interrupt List", false},
    {"memory.lst", "", false},
    {"msr.lst", "", false},
    {"opcodes.lst", "", false},
    {"overview.lst", "", false},
    {"ports.lst", "", false},
    {"tables.lst", "", false},
    {"interrup.pri", "Interrupt Primer", false},
    {"tellmark.txt", "Tellmark", false},
    {"interrup.lst", "", true},
}};

// The about topic: lines about this program, paragraphs parted by lines of a single space,
// no links. It is registered under kHomePageAddress.
std::unique_ptr<TopicBody> MakeAboutTopic();

// Appends to `index` a link to the topic `name`: the name as its next link target, then the
// line " " + LinkMark + name + LinkMark (the visible copy of the name shortened when the whole
// name would push the closing mark beyond the line's 255 characters).
void AddIndexLink(TopicBody& index, const Text255& name);

// The 256 interrupt topics, named "INT 00" ... "INT FF" through UniqueName.
void MakeInterruptTopics(IndexTopics& topics, UsedNames& used, Console& console);

// The index topic: its name, title and subtitle from interrup.1st (when it opens), and its
// fixed credit lines and the link to the interrupt titles.
void MakeIndexTopic(IndexTopics& topics, FileSystem& fs, UsedNames& used, Console& console);

// The eight category topics, named after their fixed titles through UniqueName, each linked
// from the index topic.
void MakeCategoryTopics(IndexTopics& topics, UsedNames& used, Console& console);

// Reads every file of the file plan (ReadListFiles), and links the titled files from the index
// topic, present or not. The main list is read as interrup.lst or, when that cannot be opened, as
// its parts interrup.a, interrup.b, ... up to the first part that cannot be opened.
void ReadFilePlan(ListStores& stores);

// Registers the built-in topics: the category topics, the keyword topics, the index topic and
// the interrupt topics, in that order. The run holds none of their bodies afterwards.
void RegisterBuiltInTopics(IndexTopics& topics, TopicDirectory& directory, SwapStore& swap);

}  // namespace wrenbic
