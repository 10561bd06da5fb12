#include "run/built_in_topics.h"

#include <string>
#include <utility>

#include "run/optional_text_file.h"
#include "source/list_reader.h"
#include "source/topic_index.h"
#include "text/expand_tabs.h"
#include "text/hex_byte.h"

namespace wrenbic {

namespace {

// The about topic's text. A line of a single space parts two paragraphs.
constexpr std::string_view kAboutLines[] = {
    "Wrenbic turns the plain-text files of the interrupt list into the source of a Windows",
    "help file: every entry of the list becomes a topic of its own, and every reference to",
    "another entry becomes a jump to that entry.",
    " ",
    "Run it without arguments in the folder that holds the list files. It writes intwin.rtf,",
    "which the help compiler makes into a help file, and incomplt.log, which records the",
    "references that look cut short.",
    " ",
    "Put words in int_keys.txt, one a line, to give each a topic that links to every entry",
    "that mentions it; put words in int_bold.txt to have them set in bold wherever they occur.",
    " ",
    "Wrenbic is written and kept up by the Wrenbic team. News, sources and a place for bug",
    "reports are on the project's web page, whose address names this topic.",
};

// The text between the frames of the index's credit lines is this wide, as in its first line.
constexpr std::size_t kCreditWidth = 40;

// " ===" + text centred in kCreditWidth columns + "===". `marks` counts the LinkMarks in the
// text, which take no column on screen.
Text255 CreditLine(std::string_view text, std::size_t marks = 0) {
  std::size_t shown = text.size() - marks;
  std::size_t pad = shown < kCreditWidth ? kCreditWidth - shown : 0;
  std::string line = " ===";
  line.append(pad / 2, ' ');
  line.append(text);
  line.append(pad - pad / 2, ' ');
  line.append("===");
  return Text255(line);
}

// Every run of seven or more spaces shrinks to six, so that a wide title stays on one line.
void SqueezeSpaces(Text255& line) {
  constexpr std::string_view kSeven = "       ";
  for (std::size_t at = line.view().find(kSeven); at != std::string_view::npos;
       at = line.view().find(kSeven)) {
    line.Erase(at, 1);
  }
}

// The category topics with their fixed titles, in the order they are made.
struct CategoryRow {
  NamedTopic CategoryTopics::*topic;
  std::string_view title;
};
constexpr CategoryRow kCategoryRows[] = {
    {&CategoryTopics::MiscTopic, "Interrupt List Misc. Stuff"},
    {&CategoryTopics::TablesTopic, "Tables"},
    {&CategoryTopics::CmosTopic, "CMOS"},
    {&CategoryTopics::FarCallsTopic, "Far Calls"},
    {&CategoryTopics::MemoryTopic, "Memory"},
    {&CategoryTopics::MsrTopic, "Model-Specific Registers"},
    {&CategoryTopics::OpcodesTopic, "Opcodes List"},
    {&CategoryTopics::PortsTopic, "Ports"},
};

// The order in which the category topics are registered.
constexpr NamedTopic CategoryTopics::*kCategoryRegistration[] = {
    &CategoryTopics::PortsTopic,   &CategoryTopics::MemoryTopic,   &CategoryTopics::MsrTopic,
    &CategoryTopics::OpcodesTopic, &CategoryTopics::FarCallsTopic, &CategoryTopics::CmosTopic,
    &CategoryTopics::TablesTopic,  &CategoryTopics::MiscTopic,
};

// Built-in topics grow by index lines, so they start with room for a few.
std::unique_ptr<TopicBody> BuiltInBody() { return std::make_unique<TopicBody>(16, 16); }

void Register(NamedTopic& topic, TopicDirectory& directory, SwapStore& swap) {
  directory.Insert(MakeTopicEntry(topic.Name, std::move(topic.Body), swap));
}

}  // namespace

std::unique_ptr<TopicBody> MakeAboutTopic() {
  std::unique_ptr<TopicBody> body = BuiltInBody();
  for (std::string_view line : kAboutLines) body->AddLine(Text255(line));
  return body;
}

void AddIndexLink(TopicBody& index, const Text255& name) {
  index.AddLinkTarget(name, 0);
  // The line is stored as it is (not marked), so only its leading space stands before the
  // opening mark.
  index.AddLine(Text255(" ") + LinkedName(name, 1).view());
}

void MakeInterruptTopics(IndexTopics& topics, UsedNames& used, Console& console) {
  for (unsigned n = 0; n < topics.InterruptTopics.size(); ++n) {
    NamedTopic& topic = topics.InterruptTopics[n];
    topic.Body = BuiltInBody();
    topic.Name = UniqueName(Text255("INT ") + HexByte(n).view(), used, console);
  }
}

void MakeIndexTopic(IndexTopics& topics, FileSystem& fs, UsedNames& used, Console& console) {
  NamedTopic& index = topics.IndexTopic;
  index.Body = BuiltInBody();
  index.Name = UniqueName(Text255(kIndexTopicName), used, console);
  TopicBody& body = *index.Body;

  // Title and subtitle from the first two lines of interrup.1st; an empty line gives none.
  OptionalTextFile first(fs, std::string(kIndexTitleFile));
  Text255 line;
  if (first.ReadLine(&line)) {
    ExpandTabs(line);
    SqueezeSpaces(line);
    if (!line.empty()) body.SetTitle(line);
    if (first.ReadLine(&line)) {
      ExpandTabs(line);
      if (!line.empty()) body.SetSubtitle(line);
    }
  }
  first.Close();

  std::string home;
  home += kLinkMark;
  home += kHomePageAddress;
  home += kLinkMark;
  home += ' ';
  home += kContactAddress;

  body.AddLine(" ===    This help file was compiled with    ===");
  body.AddLine(CreditLine(std::string(kProgramName) + " " + std::string(kProgramVersion) + " by " +
                          std::string(kProgramMaker)));
  body.AddLinkTarget(Text255(kHomePageAddress), 0);
  body.AddLine(CreditLine(home, 2));
  body.AddLine(CreditLine("sources at code.example.org/wrenbic"));
  body.AddLine(" ");
  // TITLES is the key that references to a range of interrupts lead to.
  body.AddLinkTarget("TITLES", 0);
  body.AddLine(" \x02Interrupts\x02");
}

void MakeCategoryTopics(IndexTopics& topics, UsedNames& used, Console& console) {
  for (const CategoryRow& row : kCategoryRows) {
    NamedTopic& topic = topics.Categories.*row.topic;
    topic.Body = BuiltInBody();
    topic.Name = UniqueName(Text255(row.title), used, console);
    AddIndexLink(*topics.IndexTopic.Body, topic.Name);
  }
}

void ReadFilePlan(ListStores& stores) {
  ReadListFiles(kFilePlan, stores);
  // The link goes to the title itself, whatever name the topic got, and is there even when
  // the file is absent. Reading the list adds nothing to the index topic, so the links come
  // after all the files.
  for (const FilePlanEntry& entry : kFilePlan) {
    if (!entry.title.empty()) AddIndexLink(*stores.topics.IndexTopic.Body, Text255(entry.title));
  }
}

void RegisterBuiltInTopics(IndexTopics& topics, TopicDirectory& directory, SwapStore& swap) {
  for (NamedTopic CategoryTopics::*category : kCategoryRegistration) {
    Register(topics.Categories.*category, directory, swap);
  }
  for (NamedTopic& keyword : topics.KeywordTopics) Register(keyword, directory, swap);
  Register(topics.IndexTopic, directory, swap);
  for (NamedTopic& interrupt : topics.InterruptTopics) Register(interrupt, directory, swap);
}

}  // namespace wrenbic
