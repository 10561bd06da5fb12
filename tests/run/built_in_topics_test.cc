/*
 * Checks the topics that the program makes itself, the reading of the list files in plan order,
 * and the final registration of the built-in topics. Stores joins the in-memory file system,
 * console and the other stores, and its MakeTopics runs the phases that come before the file plan.
 * The phases share one index topic, to which categories and titled files add link lines, so the
 * later tests count on the lines of the earlier phases. RegisterBuiltInTopics then takes the
 * bodies out of IndexTopics, and from there on they are found through the directory.
 */
#include "run/built_in_topics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "help/swap_store.h"
#include "help/topic_directory.h"
#include "help/used_names.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "platform/run_stop.h"
#include "run/user_lists.h"
#include "source/index_topics.h"
#include "source/list_reader.h"
#include "support/failing_file_system.h"
#include "support/memory_file_system.h"
#include "xref/incomplete_log.h"
#include "xref/link_marker.h"

namespace wrenbic {
namespace {

// The stores that the built-in topics and the file plan work with.
struct Stores {
  // Members are built from top to bottom, and swap, mark and reader are made from members above
  // them, so the order of declaration matters. Files may be added after construction, as long as
  // it is before the phase that reads them.
  MemoryFileSystem fs;
  StringConsole console;
  FixedMemoryInfo memory{8000000};
  UsedNames used;
  SwapStore swap{fs, console, "topics.swp", 2048};
  TopicDirectory directory;
  IncompleteLog log;
  MarkContext mark{console, log};
  IndexTopics topics;
  ListStores reader{fs, memory, used, swap, directory, mark, topics};

  // The phases before the file plan.
  void MakeTopics() {
    MakeInterruptTopics(topics, used, console);
    // Makes the index body with its fixed lines, so it has to run before the categories add their
    // links to it.
    MakeIndexTopic(topics, fs, used, console);
    // Without int_keys.txt the run goes on and there are no keyword topics.
    ReadKeywordList(fs, used, console, topics);
    MakeCategoryTopics(topics, used, console);
  }
  // The files ProcessFile opened, in order, from its "processing " lines.
  std::vector<std::string> Processed() const {
    std::vector<std::string> names;
    const std::string& text = console.text();
    for (std::size_t at = text.find("processing "); at != std::string::npos;
         at = text.find("processing ", at + 1)) {
      // "processing " is 11 characters long. The name runs to the next space, so this works for
      // file names without spaces.
      std::size_t start = at + 11;
      names.push_back(text.substr(start, text.find(' ', start) - start));
    }
    return names;
  }
  TopicEntry& Entry(std::string_view name) {
    bool found = false;
    std::size_t pos = directory.Search(name, &found);
    EXPECT_TRUE(found) << name;
    return directory.at(pos);
  }
};

// Every link of the topic has its target: as many targets as mark pairs, and from line
// `shown_from` on (the lines that show the name they link to) the k-th pair shows the k-th
// target.
void ExpectLinksMatchTargets(const TopicBody& body, std::size_t shown_from) {
  // Counts over the whole topic, not per line, because the targets are one flat list in the order
  // of the links.
  std::size_t k = 0;
  for (std::size_t i = 0; i < body.Lines.size(); ++i) {
    std::string_view s = body.Lines[i].view();
    // An odd number of marks would mean a link left open at the end of its line, and the pairing
    // below would fail. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(std::count(s.begin(), s.end(), kLinkMark) % 2, 0) << s;
    // The step first finds the mark that closes this pair and then looks beyond it, so a closing
    // mark is never taken for an opening one.
    for (std::size_t open = s.find(kLinkMark); open != std::string_view::npos;
         open = s.find(kLinkMark, s.find(kLinkMark, open + 1) + 1)) {
      std::size_t close = s.find(kLinkMark, open + 1);
      ASSERT_LT(k, body.LinkTargets.size());
      // Links on earlier lines still use up a target; only their text is not compared.
      if (i >= shown_from) {
        // The text lies between the marks: in a line of a space, a mark, "Interrupts" and a mark,
        // open is 1 and close is 12, which gives substr(2, 10).
        EXPECT_EQ(s.substr(open + 1, close - open - 1), body.LinkTargets[k]);
      }
      ++k;
    }
  }
  // A target left over, with no link to use it, fails here.
  EXPECT_EQ(k, body.LinkTargets.size());
}

// The index's fixed lines: the credits (the home page link shows its target) and the link
// to the interrupt titles, which shows another text.
constexpr std::size_t kFixedIndexLines = 6;

TEST(AboutTopicTest, ParagraphsPartedBySpaceLinesAndNoLinks) {
  auto about = MakeAboutTopic();
  ASSERT_FALSE(about->Lines.empty());
  EXPECT_TRUE(about->LinkTargets.empty());
  EXPECT_TRUE(about->Title.empty());
  bool parted = false;
  for (const Text255& line : about->Lines) {
    EXPECT_EQ(line.view().find(kLinkMark), std::string_view::npos);
    // A line of exactly one space is what parts two paragraphs.
    parted = parted || line == " ";
  }
  EXPECT_TRUE(parted);
}

TEST(InterruptTopicsTest, OneTopicPerInterruptNamedByItsNumber) {
  Stores s;
  MakeInterruptTopics(s.topics, s.used, s.console);
  EXPECT_EQ(s.topics.InterruptTopics[0x00].Name, "INT 00");
  EXPECT_EQ(s.topics.InterruptTopics[0x0A].Name, "INT 0A");
  EXPECT_EQ(s.topics.InterruptTopics[0xFF].Name, "INT FF");
  // Each interrupt name is entered in the used names, and this phase enters no others.
  EXPECT_EQ(s.used.size(), 256u);
  for (const NamedTopic& t : s.topics.InterruptTopics) {
    ASSERT_NE(t.Body, nullptr);
    EXPECT_TRUE(t.Body->Lines.empty());
  }
}

TEST(IndexTopicTest, FixedLinesWithoutTitleFile) {
  Stores s;
  MakeIndexTopic(s.topics, s.fs, s.used, s.console);
  const NamedTopic& index = s.topics.IndexTopic;
  EXPECT_EQ(index.Name, " INTERRUPT LIST INDEX ");
  const TopicBody& body = *index.Body;
  EXPECT_TRUE(body.Title.empty());
  EXPECT_TRUE(body.Subtitle.empty());
  ASSERT_EQ(body.Lines.size(), 6u);
  EXPECT_EQ(body.Lines[0], " ===    This help file was compiled with    ===");
  for (std::size_t i = 1; i < 4; ++i) {
    std::string_view line = body.Lines[i].view();
    EXPECT_TRUE(line.starts_with(" ===") && line.ends_with("===")) << line;
  }
  EXPECT_NE(body.Lines[2].view().find("\x02" + std::string(kHomePageAddress) + "\x02"),
            std::string_view::npos);
  EXPECT_EQ(body.Lines[4], " ");
  EXPECT_EQ(body.Lines[5], " \x02Interrupts\x02");
  // The home page link is the first pair of marks and the link to the titles the second. The
  // second shows "Interrupts" but leads to "TITLES".
  ASSERT_EQ(body.LinkTargets.size(), 2u);
  EXPECT_EQ(body.LinkTargets[0], kHomePageAddress);
  EXPECT_EQ(body.LinkTargets[1], "TITLES");
  ExpectLinksMatchTargets(body, kFixedIndexLines);
}

TEST(IndexTopicTest, TitleAndSubtitleFromTheFirstTwoLines) {
  // In the first row the two tabs take B to column 16, which leaves 15 spaces after A, shrunk to
  // six. In the subtitle the tab after "sub" becomes five spaces up to column 8, and the eight
  // spaces before Y stay.
  struct Case {
    const char* name;
    std::string contents;
    std::string title;
    std::string subtitle;
  } cases[] = {
      // Tabs expanded in both lines; only the title's runs of spaces shrink to six.
      {"interrup.1st", "A\t\tB\r\nsub\tX        Y\r\nthird\r\n", "A      B", "sub     X        Y"},
      {"interrup.1st", "Only title\r\n", "Only title", ""},
      {"interrup.1st", "\r\nOnly subtitle\r\n", "", "Only subtitle"},
      {"interrup.1st", "", "", ""},
      {"INTERRUP.1ST", "Upper-case name\r\n", "Upper-case name", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    Stores s;
    s.fs.Add(c.name, c.contents);
    MakeIndexTopic(s.topics, s.fs, s.used, s.console);
    EXPECT_EQ(s.topics.IndexTopic.Body->Title, c.title);
    EXPECT_EQ(s.topics.IndexTopic.Body->Subtitle, c.subtitle);
  }
}

TEST(IndexTopicTest, ReadFailureOfTheTitleFileIsFatal) {
  Stores s;
  s.fs.Add("interrup.1st", "Title\r\n");
  testing::FailingFileSystem failing(s.fs);
  // The wrapper passes the file through from s.fs and fails when it is read; an absent title file,
  // in contrast, is no error.
  failing.fail_read.insert("interrup.1st");
  try {
    MakeIndexTopic(s.topics, failing, s.used, s.console);
    ADD_FAILURE() << "no RunStop";
  } catch (const RunStop& stop) {
    // EIO is 5 on Linux, which the message shows as three digits, 005.
    EXPECT_EQ(stop.exit_code, EIO);
    EXPECT_EQ(stop.message, "Runtime error 005 at reading interrup.1st.");
  }
}

TEST(CategoryTopicsTest, NamedAfterTheirTitlesAndListedInTheIndexInCreationOrder) {
  Stores s;
  s.MakeTopics();
  const CategoryTopics& c = s.topics.Categories;
  // Listed in the order of creation, which the index follows. Registration uses another order:
  // Ports is last here and first there.
  std::vector<std::string> names = {c.MiscTopic.Name.str(),    c.TablesTopic.Name.str(),
                                    c.CmosTopic.Name.str(),    c.FarCallsTopic.Name.str(),
                                    c.MemoryTopic.Name.str(),  c.MsrTopic.Name.str(),
                                    c.OpcodesTopic.Name.str(), c.PortsTopic.Name.str()};
  std::vector<std::string> expected = {
      "Interrupt List Misc. Stuff", "Tables",       "CMOS", "Far Calls", "Memory",
      "Model-Specific Registers",   "Opcodes List", "Ports"};
  EXPECT_EQ(names, expected);
  const TopicBody& index = *s.topics.IndexTopic.Body;
  ASSERT_EQ(index.Lines.size(), 6 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(index.Lines[6 + i], " \x02" + expected[i] + "\x02");
  }
  ExpectLinksMatchTargets(index, kFixedIndexLines);
}

TEST(FilePlanTest, FilesAreReadInPlanOrderAndTitledFilesAreLinkedEvenWhenAbsent) {
  Stores all;
  // Empty files are enough, since the test looks only at which files are opened and in what order.
  for (const FilePlanEntry& entry : kFilePlan) all.fs.Add(std::string(entry.file), "");
  all.MakeTopics();
  ReadFilePlan(all.reader);
  std::vector<std::string> expected;
  for (const FilePlanEntry& entry : kFilePlan) expected.emplace_back(entry.file);
  EXPECT_EQ(all.Processed(), expected);

  Stores none;
  none.MakeTopics();
  ReadFilePlan(none.reader);
  EXPECT_TRUE(none.Processed().empty());
  const TopicBody& index = *none.topics.IndexTopic.Body;
  // Six fixed lines, eight categories and four titled files. The titled files get their links
  // though none of them exists.
  ASSERT_EQ(index.Lines.size(), 6u + 8u + 4u);
  std::vector<std::string> titled(index.Lines.end() - 4, index.Lines.end());
  // The first literal is split because a \x escape takes in every hex digit that follows: unsplit,
  // the 8 and 6 would become part of the character's number.
  std::vector<std::string> expected_titled = {
      " \x02"
      "86 Bugs\x02",
      " \x02Glossary of The Interrupt List\x02", " \x02Interrupt Primer\x02", " \x02Tellmark\x02"};
  EXPECT_EQ(titled, expected_titled);
  ExpectLinksMatchTargets(index, kFixedIndexLines);
}

TEST(FilePlanTest, MainListOrItsPartsUpToTheFirstMissingPart) {
  std::vector<std::string> all_parts;
  for (char c = 'a'; c <= 'z'; ++c) all_parts.push_back(std::string("interrup.") + c);
  // The parts are tried from a on and the first missing one ends the search: with a, b and d
  // present, d is not read, and with b alone nothing is. The console shows the lower-case name
  // asked for, even where the stored name is in upper case.
  struct Case {
    const char* what;
    std::vector<std::string> present;
    std::vector<std::string> read;
  } cases[] = {
      {"whole list wins", {"interrup.lst", "interrup.a"}, {"interrup.lst"}},
      {"gap ends the parts",
       {"interrup.a", "interrup.b", "interrup.d"},
       {"interrup.a", "interrup.b"}},
      {"all 26 parts", all_parts, all_parts},
      {"upper-case parts", {"INTERRUP.A", "INTERRUP.B"}, {"interrup.a", "interrup.b"}},
      {"no part at all", {"interrup.b"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stores s;
    for (const std::string& name : c.present) s.fs.Add(name, "");
    s.MakeTopics();
    ReadFilePlan(s.reader);
    EXPECT_EQ(s.Processed(), c.read);
  }
}

TEST(RegistrationTest, EveryBuiltInTopicIsRegisteredInTheFixedOrder) {
  Stores s;
  // One keyword gives one keyword topic, which is the second term of the count below.
  s.fs.Add("int_keys.txt", "keyword\r\n");
  s.MakeTopics();
  RegisterBuiltInTopics(s.topics, s.directory, s.swap);

  // Eight categories, one keyword, the index and 256 interrupts.
  EXPECT_EQ(s.directory.count(), 8u + 1u + 1u + 256u);
  // Registration leaves the topics without bodies, so nothing may add lines to them afterwards.
  EXPECT_EQ(s.topics.IndexTopic.Body, nullptr);
  EXPECT_EQ(s.topics.KeywordTopics[0].Body, nullptr);
  for (const NamedTopic& t : s.topics.InterruptTopics) EXPECT_EQ(t.Body, nullptr);

  // Untitled built-in topics are titled by their names.
  EXPECT_EQ(s.Entry("INT 21").Body->Title, "INT 21");
  EXPECT_EQ(s.Entry(" INTERRUPT LIST INDEX ").Body->Title, " INTERRUPT LIST INDEX ");

  // Records go to the swap file in registration order.
  std::vector<std::string> order = {"Ports",
                                    "Memory",
                                    "Model-Specific Registers",
                                    "Opcodes List",
                                    "Far Calls",
                                    "CMOS",
                                    "Tables",
                                    "Interrupt List Misc. Stuff",
                                    "keyword",
                                    " INTERRUPT LIST INDEX ",
                                    "INT 00",
                                    "INT 01",
                                    "INT FF"};
  // Only neighbours are compared, which is enough for the whole order. Three interrupts stand for
  // all 256.
  for (std::size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(s.Entry(order[i - 1]).Body->SwapPos, s.Entry(order[i]).Body->SwapPos)
        << order[i - 1] << " before " << order[i];
  }
}

}  // namespace
}  // namespace wrenbic
