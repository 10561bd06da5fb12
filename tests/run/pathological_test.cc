// Whole runs over list files made to push the converter to its extremes (see
// support/pathological_inputs.h): what each run must make of them. How long they take is
// measured by bench/conversion_bench, never here.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/conversion_run.h"
#include "support/document_check.h"
#include "support/memory_file_system.h"
#include "support/pathological_inputs.h"

namespace wrenbic::testing {
namespace {

// The 256 interrupt topics, the index and the eight category topics.
constexpr std::size_t kBuiltInNames = 265;

struct RunResult {
  int code = -1;
  std::string console;
  MemoryFileSystem fs;
  DocumentCheck check;
};

RunResult Convert(std::string contents,
                  std::string file_name = std::string(kPathologicalFileName)) {
  RunResult r;
  r.fs.Add(file_name, std::move(contents));
  const ConversionOutput out = testing::Convert(r.fs);
  r.code = out.code;
  r.console = out.console;
  if (r.fs.Exists("intwin.rtf")) r.check = CheckDocument(out.document);
  return r;
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string Tail(const std::string& console) {
  return console.substr(console.size() > 1500 ? console.size() - 1500 : 0);
}

// A run that ended normally with a well-formed document and `names` names handed out.
void ExpectSound(const RunResult& r, std::size_t names) {
  EXPECT_EQ(r.code, 0) << Tail(r.console);
  EXPECT_EQ(r.console.find("Runtime error"), std::string::npos) << Tail(r.console);
  EXPECT_EQ(r.console.find("Internal error"), std::string::npos) << Tail(r.console);
  std::string count_line = "\r";  // after the running count of the topics written
  count_line.append(std::to_string(names)).append(" topics processed.\n");
  EXPECT_TRUE(r.console.ends_with(count_line)) << Tail(r.console);
  EXPECT_TRUE(r.check.ok()) << Listed(r.check.problems);
  EXPECT_EQ(r.check.topics.size(), names + 1);  // and the about topic
  EXPECT_FALSE(r.fs.Exists("topics.swp"));
}

// The index topic of every run links to the titled files of the file plan and to the range
// of interrupts: with none of them in the folder, it makes these reports of its own.
constexpr std::string_view kIndexTitle = " INTERRUPT LIST INDEX ";
constexpr std::size_t kIndexNotFound = 3;     // TITLES, the glossary, Tellmark
constexpr std::size_t kIndexApproximate = 1;  // the primer

void ExpectNoLinkReports(const RunResult& r) {
  EXPECT_EQ(Count(r.console, "error searching for - "), kIndexNotFound) << Tail(r.console);
  EXPECT_EQ(Count(r.console, "approximate match to - "), kIndexApproximate) << Tail(r.console);
}

// The text as a line of its own in VisibleText: between two line ends.
std::string AsLine(std::string_view text) {
  std::string line = "\n";
  line.append(text).append("\n");
  return line;
}

// The name of the topic a jump leads to, or "(none)".
std::string TargetName(const DocumentCheck& check, const DocumentJump& jump) {
  const DocumentTopic* target = check.TargetOf(jump);
  return target == nullptr ? "(none)" : target->name;
}

TEST(PathologicalTest, PackedLinesLinkWhatFitsAndKeepMarksAndTargetsPaired) {
  const RunResult r = Convert(PackedReferenceList(1));
  // 2109D, its table #0001 and the packed entry.
  ExpectSound(r, kBuiltInNames + 3);
  ExpectNoLinkReports(r);

  const DocumentTopic* topic = r.check.Find("2109--BX0000D");
  ASSERT_NE(topic, nullptr);
  // Every link leads where its text says: nothing is paired with another link's target.
  const std::map<std::string, std::string> kTargetOf = {
      {"INT 21", "INT 21"},       {"INT 21h", "INT 21"}, {"#0001", "#0001"},
      {"INT 21/AH=09h", "2109D"}, {"AH=09h", "2109D"},
  };
  std::vector<std::string> texts;
  for (const DocumentJump& jump : topic->jumps) {
    const std::string text = VisibleText(jump.hotspot);
    texts.push_back(text);
    const auto expected = kTargetOf.find(text);
    ASSERT_NE(expected, kTargetOf.end()) << "unexpected link text " << text;
    EXPECT_EQ(TargetName(r.check, jump), expected->second) << text;
  }

  // A link is made only while both its marks stay within the stored line (the space in front
  // takes the 255th place): one reference of 7 characters takes 9 once marked, so of
  // " INT 21h INT 21h ..." the 25 references whose closing mark falls at column 10 + 10 i <=
  // 254 are linked; of " #0001#0001..." the 36 whose closing mark falls at 8 + 7 i <= 254.
  ASSERT_GE(texts.size(), 1u + 25 + 36);
  EXPECT_EQ(texts[0], "INT 21");  // the title line
  for (std::size_t i = 1; i <= 25; ++i) EXPECT_EQ(texts[i], "INT 21h") << i;
  for (std::size_t i = 26; i < 26 + 36; ++i) EXPECT_EQ(texts[i], "#0001") << i;
  // The mixed line alternates INT 21/AH=09h (closing mark at 16 + 12 r for even r) and #0001
  // (at 12 + 12 r for odd r) up to r = 19; at r = 20 the long form no longer fits, but the
  // shorter INT 21 still does (closing mark at 249).
  const std::vector<std::string> mixed(texts.begin() + 26 + 36, texts.end());
  ASSERT_EQ(mixed.size(), 21u);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(mixed[i], i % 2 == 0 ? "INT 21/AH=09h" : "#0001") << i;
  }
  EXPECT_EQ(mixed[20], "INT 21");

  // The marks cost characters only at the end of the line, never inside it: each line keeps
  // its first 254 - 2 * links characters.
  const std::string visible = VisibleText(topic->rtf);
  const std::string packed_int = PackedLine(" ", kPackedInterruptUnit);
  const std::string packed_table = PackedLine(" ", kPackedTableUnit);
  EXPECT_NE(visible.find(AsLine(packed_int.substr(0, 254 - 2 * 25))), std::string::npos);
  EXPECT_NE(visible.find(AsLine(packed_table.substr(0, 254 - 2 * 36))), std::string::npos);
}

TEST(PathologicalTest, TopicOf16000LinesKeepsEveryLineAndLink) {
  constexpr std::size_t kLines = 16000;
  const RunResult r = Convert(LongTopicList(kLines));
  ExpectSound(r, kBuiltInNames + 3);  // 2109D, #0001 and 214CD
  ExpectNoLinkReports(r);

  const DocumentTopic* topic = r.check.Find("214CD");
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(topic->heading, "214CD - ONE LONG ENTRY\r\n");
  const std::string visible = VisibleText(topic->rtf);
  EXPECT_EQ(Count(visible, "\nline "), kLines);
  EXPECT_NE(visible.find("\nline 15999: INT 21/AH=09h writes, and INT 21/AH=09h again"),
            std::string::npos);

  // The title line's INT 21, then two links per line, every one to 2109D.
  ASSERT_EQ(topic->jumps.size(), 1 + 2 * kLines);
  EXPECT_EQ(TargetName(r.check, topic->jumps[0]), "INT 21");
  std::size_t misled = 0;
  for (std::size_t i = 1; i < topic->jumps.size(); ++i) {
    if (TargetName(r.check, topic->jumps[i]) != "2109D") ++misled;
  }
  EXPECT_EQ(misled, 0u);
}

TEST(PathologicalTest, TwentyThousandTopicsInGroupsOfAHundredGetDistinctNames) {
  constexpr std::size_t kGroups = 200, kPerGroup = 100;
  const RunResult r = Convert(SharedKeyList(kGroups, kPerGroup));
  ExpectSound(r, kBuiltInNames + kGroups * kPerGroup);
  ExpectNoLinkReports(r);
  EXPECT_EQ(r.console.find("error 3"), std::string::npos);  // _01 to _99 suffice

  std::set<std::string> names;
  for (const DocumentTopic& topic : r.check.topics) names.insert(topic.name);
  std::size_t missing = 0;
  for (std::size_t g = 0; g < kGroups; ++g) {
    const std::string key = SharedKey(g);
    missing += names.count(key) == 0;
    for (std::size_t s = 1; s < kPerGroup; ++s) {
      missing += names.count(key + (s < 10 ? "_0" : "_") + std::to_string(s)) == 0;
    }
  }
  EXPECT_EQ(missing, 0u);

  // Each member refers to the next group's key, which names its first member exactly; the
  // suffixed names that begin with it must not win.
  std::size_t checked = 0;
  std::vector<std::string> misled;
  for (const DocumentTopic& topic : r.check.topics) {
    if (topic.jumps.size() != 2 || !topic.name.starts_with("21")) continue;
    const DocumentJump& see = topic.jumps[1];
    const std::string text = VisibleText(see.hotspot);  // INT 21/AH=xxh
    std::string expected = "21";
    expected.append(text, 10, 2).append("D");
    if (TargetName(r.check, see) != expected && misled.size() < 10) {
      misled.push_back(topic.name + ": " + text + " leads to " + TargetName(r.check, see));
    }
    ++checked;
  }
  EXPECT_EQ(checked, kGroups * kPerGroup);
  EXPECT_TRUE(misled.empty()) << Listed(misled);
}

TEST(PathologicalTest, GroupBeyondAHundredWarnsErrorThreeForEveryTakenTry) {
  // The 101st request tries _01 to _100 and warns for _100; the 102nd warns for _100 and _101.
  const RunResult r = Convert(SharedKeyList(1, 102));
  ExpectSound(r, kBuiltInNames + 102);
  EXPECT_EQ(Count(r.console, "error 3\n"), 3u);
  EXPECT_NE(r.check.Find("2100D_100"), nullptr);
  EXPECT_NE(r.check.Find("2100D_101"), nullptr);
}

TEST(PathologicalTest, LinksThatFindNoTopicAreEachReportedAndLeadToTopicOne) {
  constexpr std::size_t kLinks = 20000, kEntries = kLinks / 20;
  const RunResult r = Convert(UnresolvedLinkList(kLinks));
  ExpectSound(r, kBuiltInNames + kEntries);
  EXPECT_EQ(Count(r.console, "approximate match to - "), kIndexApproximate);
  ASSERT_TRUE(r.fs.Exists("incomplt.log"));
  EXPECT_EQ(r.fs.Contents("incomplt.log"), "");

  // Each report: the title of the topic holding the link, the key, and no match, since no
  // name shares even the key's first two characters and no fallback applies. The topics are
  // written in key order, which is the order of their titles.
  std::vector<std::string> bad;
  std::size_t reports = 0;
  constexpr std::string_view kKeyLine = "\nerror searching for - ";
  for (std::size_t at = r.console.find(kKeyLine); at != std::string::npos;
       at = r.console.find(kKeyLine, at + 1)) {
    // The line before, after the running count of the topics written.
    const std::size_t title_start = r.console.find_last_of("\r\n", at - 1) + 1;
    const std::string title = r.console.substr(title_start, at - title_start);
    const std::size_t key_end = r.console.find('\n', at + 1);
    const std::string key = r.console.substr(at + kKeyLine.size(), key_end - at - kKeyLine.size());
    const std::string third = r.console.substr(key_end + 1, 23);
    if (title == kIndexTitle) continue;
    const char first = key.empty() ? '\0' : key[0];
    if ((title != UnresolvedTopicTitle(reports / 20) ||
         std::string_view("RSM@").find(first) == std::string_view::npos ||
         third != "found match         - \n") &&
        bad.size() < 10) {
      bad.push_back(title + " | " + key + " | " + third);
    }
    ++reports;
  }
  EXPECT_EQ(reports, kLinks);
  EXPECT_EQ(Count(r.console, "error searching for - "), kLinks + kIndexNotFound);
  EXPECT_TRUE(bad.empty()) << Listed(bad);

  // Each of them jumps to topic 1.
  std::size_t unresolved = 0, elsewhere = 0;
  for (const DocumentTopic& topic : r.check.topics) {
    if (topic.heading.find(" - UNRESOLVED ") == std::string::npos) continue;
    for (std::size_t i = 1; i < topic.jumps.size(); ++i) {  // jump 0: the title line's INT 21
      ++(topic.jumps[i].target == 1 ? unresolved : elsewhere);
    }
  }
  EXPECT_EQ(unresolved, kLinks);
  EXPECT_EQ(elsewhere, 0u);
}

TEST(PathologicalTest, FileWithoutLineEndsIsReadAsOneLineCutTo255) {
  const RunResult r = Convert(NoLineEndList(1 << 20));
  // The line is the separator of 214CD and text up to the 255th character: one topic without
  // body lines, whose separator passes the checks.
  ExpectSound(r, kBuiltInNames + 1);
  EXPECT_EQ(r.console.find("header error"), std::string::npos);
  const DocumentTopic* topic = r.check.Find("214CD");
  ASSERT_NE(topic, nullptr);
  EXPECT_TRUE(topic->rtf.ends_with("}\\par\\pard\\keep\r\n")) << topic->rtf;
  EXPECT_TRUE(topic->jumps.empty());
}

TEST(PathologicalTest, RandomBytesEndAtTheirFirstCtrlZ) {
  std::string bytes = RandomBytes(1 << 16, 61);
  const std::size_t ctrl_z = bytes.find('\x1A');
  ASSERT_NE(ctrl_z, std::string::npos);
  // Whatever follows the first Ctrl-Z is never read, not even a separator line.
  std::string after = "\r\n";
  after.append(InterruptSeparator("214C")).append("INT 21 - NOT READ\r\n");
  bytes.insert(ctrl_z + 1, after);
  const RunResult r = Convert(bytes);
  ExpectSound(r, kBuiltInNames);
  EXPECT_EQ(r.check.Find("214CD"), nullptr);
}

// Random bytes as topic text, in an entry list and in a file read as one titled topic: every
// byte value but Ctrl-Z passes the reader, the title rules, the reference table and the
// writer; the document stays well formed.
TEST(PathologicalTest, RandomBytesAsTopicTextGiveAWellFormedDocument) {
  constexpr std::size_t kBytes = 1 << 18, kChunk = 4096;
  const std::size_t entries = BinaryListEntries(kBytes, kChunk);
  struct Case {
    std::string file;
    std::size_t names;  // beyond the built-in ones
  };
  for (const Case& c : {Case{"interrup.lst", entries}, Case{"glossary.lst", 1}}) {
    SCOPED_TRACE(c.file);
    const RunResult r = Convert(BinaryList(kBytes, 61, kChunk), c.file);
    ExpectSound(r, kBuiltInNames + c.names);
    EXPECT_EQ(r.console.find("header error"), std::string::npos);
  }
}

}  // namespace
}  // namespace wrenbic::testing
