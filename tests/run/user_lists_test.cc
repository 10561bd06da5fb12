/*
 * Checks how the two optional user lists, int_keys.txt and int_bold.txt, are read. Keyword tests
 * first build the topics that come earlier in a run, then read the list into the same name set and
 * topic store, so name clashes and index links show up as they would in a conversion. The bold
 * word reader needs only a file system and returns its words directly. The last test makes reads
 * and closes fail and expects the run to stop.
 */
#include "run/user_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/used_names.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"
#include "run/built_in_topics.h"
#include "source/index_topics.h"
#include "support/failing_file_system.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

// The run's stores up to the keyword phase: interrupt topics and index topic made.
struct KeywordPhase {
  MemoryFileSystem fs;
  StringConsole console;
  UsedNames used;
  IndexTopics topics;

  // The order matters: the interrupt topics claim their names first, so a keyword that repeats one
  // gets a suffix, and the index topic must have a body before keywords can add links to it.
  void Prepare() {
    MakeInterruptTopics(topics, used, console);
    MakeIndexTopic(topics, fs, used, console);
  }
  std::vector<std::string> KeywordNames() const {
    std::vector<std::string> names;
    for (const NamedTopic& k : topics.KeywordTopics) names.push_back(k.Name.str());
    return names;
  }
};

constexpr std::size_t kFixedIndexLines = 6;  // the credit lines and the link to the titles

TEST(KeywordListTest, EveryNonEmptyLineBecomesAUniquelyNamedKeywordLinkedFromTheIndex) {
  KeywordPhase run;
  std::string long_line(300, 'k');
  // One line per rule: "DOS" clashes with "dos" because names are compared without case, the empty
  // line is dropped, the line of three spaces counts as a keyword, "INT 21" is already an
  // interrupt topic's name, and the 300 characters are cut to 255.
  run.fs.Add("int_keys.txt", "dos\r\nDOS\r\n\r\n   \r\nINT 21\r\n" + long_line + "\r\n");
  run.Prepare();
  ReadKeywordList(run.fs, run.used, run.console, run.topics);

  std::string first255(255, 'k');
  std::vector<std::string> expected = {"dos", "DOS_01", "   ", "INT 21_01", first255};
  EXPECT_EQ(run.KeywordNames(), expected);
  for (const NamedTopic& k : run.topics.KeywordTopics) {
    ASSERT_NE(k.Body, nullptr);
    EXPECT_TRUE(k.Body->Lines.empty());
    EXPECT_TRUE(k.Body->LinkTargets.empty());
  }

  // Each keyword adds its name as the next link target and a line that shows it.
  const TopicBody& index = *run.topics.IndexTopic.Body;
  ASSERT_EQ(index.Lines.size(), kFixedIndexLines + expected.size());
  // The index already holds two link targets before the first keyword, so keyword i is at 2 + i.
  ASSERT_EQ(index.LinkTargets.size(), 2 + expected.size());
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(index.LinkTargets[2 + i], expected[i]);
    EXPECT_EQ(index.Lines[kFixedIndexLines + i], " \x02" + expected[i] + "\x02");
  }
  // The 255-character keyword: the target keeps it whole, the line shows as much of it as
  // leaves room for the closing mark.
  EXPECT_EQ(index.LinkTargets[6], first255);
  // A line holds at most 255 characters: the space and the opening mark take 2 and the closing
  // mark 1, which leaves 252 for the name.
  EXPECT_EQ(index.Lines.back(), " \x02" + std::string(252, 'k') + "\x02");
}

TEST(KeywordListTest, AKeywordClaimsItsNameBeforeTheCategoryTopics) {
  KeywordPhase run;
  run.fs.Add("int_keys.txt", "Ports\r\n");
  run.Prepare();
  ReadKeywordList(run.fs, run.used, run.console, run.topics);
  MakeCategoryTopics(run.topics, run.used, run.console);

  EXPECT_EQ(run.topics.KeywordTopics.at(0).Name, "Ports");
  EXPECT_EQ(run.topics.Categories.PortsTopic.Name, "Ports_01");
  // The index must link to the name the category topic really got, not to the keyword that took
  // "Ports" before it.
  EXPECT_EQ(run.topics.IndexTopic.Body->Lines.back(), " \x02Ports_01\x02");
}

TEST(KeywordListTest, AbsentFileGivesNoKeywordsAndUpperCaseNameIsFound) {
  KeywordPhase absent;
  absent.Prepare();
  ReadKeywordList(absent.fs, absent.used, absent.console, absent.topics);
  EXPECT_TRUE(absent.topics.KeywordTopics.empty());
  EXPECT_EQ(absent.topics.IndexTopic.Body->Lines.size(), kFixedIndexLines);
  EXPECT_EQ(absent.console.text(), "");

  KeywordPhase upper;
  upper.fs.Add("INT_KEYS.TXT", "vga\r\n");
  upper.Prepare();
  ReadKeywordList(upper.fs, upper.used, upper.console, upper.topics);
  EXPECT_EQ(upper.KeywordNames(), std::vector<std::string>{"vga"});
}

TEST(BoldWordListTest, NonEmptyLinesExactlyAsReadDuplicatesKept) {
  MemoryFileSystem fs;
  // Covers a whitespace-only line, a trailing space, a bare LF and a last line without an end;
  // only the empty line is left out.
  fs.Add("int_bold.txt", "DOS\r\nDOS\r\n\r\n  \r\nmixed Case \nlast");
  EXPECT_EQ(ReadBoldWordList(fs), (BoldWords{Text255("DOS"), Text255("DOS"), Text255("  "),
                                             Text255("mixed Case "), Text255("last")}));

  MemoryFileSystem empty;
  EXPECT_TRUE(ReadBoldWordList(empty).empty());
}

TEST(UserListFailureTest, ReadAndCloseFailuresOfAnOpenedFileAreFatal) {
  struct Case {
    const char* file;
    bool fail_read;
    const char* message;
  } cases[] = {
      {"int_keys.txt", true, "Runtime error 005 at reading int_keys.txt."},
      {"int_keys.txt", false, "Runtime error 005 at closing int_keys.txt."},
      {"int_bold.txt", true, "Runtime error 005 at reading int_bold.txt."},
      {"int_bold.txt", false, "Runtime error 005 at closing int_bold.txt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    KeywordPhase run;
    run.fs.Add(c.file, "word\r\n");
    run.Prepare();
    // Wrapped only after the topics are made, so the failure can strike nothing but the two list
    // readers.
    testing::FailingFileSystem failing(run.fs);
    (c.fail_read ? failing.fail_read : failing.fail_close).insert(c.file);
    try {
      // Each case adds just one of the files; the reader whose file is absent passes quietly, so
      // calling both serves all four cases.
      ReadKeywordList(failing, run.used, run.console, run.topics);
      ReadBoldWordList(failing);
      ADD_FAILURE() << "no RunStop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.exit_code, EIO);
      EXPECT_EQ(stop.message, c.message);
    }
  }
}

}  // namespace
}  // namespace wrenbic
