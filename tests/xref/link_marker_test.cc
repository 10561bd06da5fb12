#include "xref/link_marker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/mark_fixture.h"

namespace wrenbic {
namespace {

using testing::KeysOf;
using testing::MarkFixture;

// Writes a LinkMark as '|' so that lines stay readable.
std::string Marks(std::string text) {
  std::replace(text.begin(), text.end(), '|', kLinkMark);
  return text;
}

const EntryContext kExec{"21", "4B00", "D"};  // INT 21 function 4B00h, category D
const EntryContext kNoEntry{};                // a port entry, say: no interrupt, no category

struct MarkCase {
  const char* name;
  EntryContext entry;
  std::string line;                // '|' for marks already in it
  std::vector<std::string> prior;  // the keys of those marks, recorded by the caller
  std::string stored;              // the stored line, '|' for marks
  std::vector<std::string> keys;   // all link targets afterwards
};

const MarkCase kMarkCases[] = {
    {"ReferenceInProse", kExec, "see INT 21/AX=4B00h", {}, " see |INT 21/AX=4B00h|", {"214B00D"}},
    {"ReferenceInAnEntryWithoutContext",
     kNoEntry,
     "see INT 21/AX=4B00h",
     {},
     " see |INT 21/AX=4B00h|",
     {"214B00"}},
    {"EmptyLine", kExec, "", {}, " ", {}},
    {"SkipRowLinksNothing", kExec, "CX=CX-1", {}, " CX=CX-1", {}},
    {"ScanGoesOnAfterTheSkipRow",
     kExec,
     "CX=CX-1, CX=0010h",
     {},
     " CX=CX-1, |CX=0010h|",
     {"214B00CX0010D"}},
    {"LetterBefore", kExec, "XINT 21h", {}, " XINT 21h", {}},
    {"MappedLetterBefore", kExec, "xint 21h", {}, " xint 21h", {}},
    {"DigitBefore", kExec, "2AH=4Ch", {}, " 2AH=4Ch", {}},
    {"BracketBefore", kExec, "(INT 21h)", {}, " (|INT 21h|)", {"INT 21"}},
    {"SeveralInTextOrder",
     kExec,
     "INT 21h, AH=4Ch and #0001",
     {},
     " |INT 21h|, |AH=4Ch| and |#0001|",
     {"INT 21", "214CD", "#0001"}},
    {"EmptyContextGivesEmptyKey", kNoEntry, "AL=00h/01h", {}, " |AL=00h/01h|", {""}},
    {"QualifierStaysInTheLine",
     kExec,
     "INT 2Fh\"MSCDEX\" and",
     {},
     " |INT 2Fh|\"MSCDEX\" and",
     {"2F\"MSCDEX\""}},

    // Table references need no word boundary; the newer lists number tables with five
    // characters.
    {"TableAfterALetter", kExec, "see table#0123", {}, " see table|#0123|", {"#0123"}},
    {"TableWithLetterFirst",
     kExec,
     "#R0123 and #C012.",
     {},
     " |#R0123| and |#C012|.",
     {"#R0123", "#C012"}},
    {"NoTableWithLetterLast", kExec, "#012A", {}, " #012A", {}},
    {"NoTableWithX", kExec, "#X123", {}, " #X123", {}},
    {"NoTableWithLowerCaseLetter", kExec, "#c0123", {}, " #c0123", {}},
    {"NoTableAtLineEnd", kExec, "#012", {}, " #012", {}},
    {"FiveDigitTable", kExec, "(see #01680)", {}, " (see |#01680|)", {"#01680"}},
    {"FiveCharacterTableWithLetter", kExec, "#P0001", {}, " |#P0001|", {"#P0001"}},
    {"FourCharactersThenLetter", kExec, "#0123A", {}, " |#0123|A", {"#0123"}},
    {"SixDigitsMakeAFiveCharacterTable", kExec, "#012345", {}, " |#01234|5", {"#01234"}},

    // Links the caller put in the line.
    {"ReferenceAfterAnExistingLink",
     kExec,
     "|name| INT 21h",
     {"name"},
     " |name| |INT 21h|",
     {"name", "INT 21"}},
    {"ReferenceBeforeAnExistingLink",
     kExec,
     "INT 21h |name|",
     {"name"},
     " |INT 21h| |name|",
     {"INT 21", "name"}},
    {"ReferenceBetweenExistingLinks",
     kExec,
     "|a| #0001 |b| |c|",
     {"a", "b", "c"},
     " |a| |#0001| |b| |c|",
     {"a", "#0001", "b", "c"}},
    {"NothingInsideAnExistingLinkIsScanned",
     kExec,
     "|INT 21h #0001|",
     {"x"},
     " |INT 21h #0001|",
     {"x"}},
};

class MarkLines : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkLines, StoredLineAndKeys) {
  const MarkCase& c = GetParam();
  MarkFixture f;
  TopicBody topic;
  for (const std::string& key : c.prior) topic.AddLinkTarget(Text255(key), 0);
  AddMarkedLine(Text255(Marks(c.line)), topic, c.entry, f.mark);
  ASSERT_EQ(topic.Lines.size(), 1u);
  EXPECT_EQ(topic.Lines[0].str(), Marks(c.stored));
  EXPECT_EQ(KeysOf(topic), c.keys);
  EXPECT_EQ(f.console.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkLines, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddMarkedLine, IncompletePatternRecordsAndTheLinkAfterIt) {
  MarkFixture f;
  TopicBody topic;
  AddMarkedLine(Text255("INT 21/AH=4Ch/AL=01h"), topic, kExec, f.mark);
  EXPECT_EQ(topic.Lines[0].str(), Marks(" |INT 21/AH=4Ch|/|AL=01h|"));
  EXPECT_EQ(KeysOf(topic), (std::vector<std::string>{"214CD", "214B01D"}));
  EXPECT_EQ(f.LogText(),
            "INT 21/AH=4Ch/AL=01h\n"
            "not a complete pattern INT \x03\x03/AH=\x03\x03H for keyword 214CD\n");
}

std::size_t MarkCount(const Text255& text) {
  return static_cast<std::size_t>(std::count(text.view().begin(), text.view().end(), kLinkMark));
}

// The stored line is " " + the marked line, cut to 255 characters; no mark may be lost.
TEST(AddMarkedLine, ReferenceEarlyInAFullLineIsLinkedAndTheEndCut) {
  MarkFixture f;
  TopicBody topic;
  AddMarkedLine(Text255("INT 21h " + std::string(247, 'x')), topic, kExec, f.mark);
  const Text255& stored = topic.Lines[0];
  EXPECT_EQ(stored.size(), Text255::kMax);
  EXPECT_EQ(stored.view().substr(0, 11), Marks(" |INT 21h| "));
  EXPECT_EQ(MarkCount(stored), 2u);
  EXPECT_EQ(KeysOf(topic), std::vector<std::string>{"INT 21"});
}

TEST(AddMarkedLine, ReferenceWhoseClosingMarkWouldBeCutIsNotLinked) {
  for (const std::string tail : {"INT 21h", "#01680", "#0168"}) {
    MarkFixture f;
    TopicBody topic;
    // The closing mark would land on position 254 of the marked line.
    const std::string line = std::string(253 - tail.size(), '.') + tail;
    AddMarkedLine(Text255(line), topic, kExec, f.mark);
    EXPECT_EQ(topic.Lines[0].str(), " " + line) << tail;
    EXPECT_TRUE(topic.LinkTargets.empty()) << tail;

    // One character earlier it fits.
    TopicBody fits;
    AddMarkedLine(Text255(line.substr(1)), fits, kExec, f.mark);
    EXPECT_EQ(fits.LinkTargets.size(), 1u) << tail;
    EXPECT_EQ(fits.Lines[0].view().rfind(kLinkMark), Text255::kMax - 1) << tail;
  }
}

TEST(AddMarkedLine, AShorterRowLinksWhenTheLongerOneWouldNotFit) {
  MarkFixture f;
  TopicBody topic;
  // "CMOS 10h-11h" would close at 254; "CMOS 10h" closes at 250. The stored line loses its
  // last character to the cut.
  const std::string line = std::string(241, '.') + "CMOS 10h-11h";
  AddMarkedLine(Text255(line), topic, kExec, f.mark);
  EXPECT_EQ(topic.Lines[0].str(), " " + std::string(241, '.') + Marks("|CMOS 10h|-11"));
  EXPECT_EQ(KeysOf(topic), std::vector<std::string>{"R10D"});
}

TEST(AddMarkedLine, ReferenceThatWouldPushAnExistingMarkOutIsNotLinked) {
  MarkFixture f;
  TopicBody topic;
  topic.AddLinkTarget("name", 0);
  // The existing link closes at position 252; a link before it would move that mark to 254.
  const std::string line = Marks("INT 21h " + std::string(239, '.') + "|name|");
  ASSERT_EQ(line.rfind(kLinkMark), 252u);
  AddMarkedLine(Text255(line), topic, kExec, f.mark);
  EXPECT_EQ(topic.Lines[0].str(), " " + line);
  EXPECT_EQ(KeysOf(topic), std::vector<std::string>{"name"});
}

// Whatever the line, every link of the stored line has its key, in the order of the links:
// the writer never runs out of keys and never pairs a link with another link's key.
TEST(AddMarkedLine, MarksAndKeysStayInStepForRandomLines) {
  const std::vector<std::string> tokens = {
      "INT 21h",
      "INT 21/AX=4B00h",
      "AX=1234h",
      "AH=4Ch/AL=01h",
      "BX=0001h",
      "CX=CX-1",
      "CMOS 10h-11h",
      "#0123",
      "#01680",
      "#P0001",
      "PORT 0060h-0064h",
      "@F000h:FFF0h",
      "MEM 0040h:0017h",
      "\"q\"",
      "\"",
      " ",
      "  ",
      "word",
      "x",
      "-",
      "/",
      "h",
      "INT 2",
      "#01",
      "CALL XXXXh:XXXXh\"",
  };
  std::mt19937 random(20240611);
  MarkFixture f;
  for (int round = 0; round < 20000; ++round) {
    TopicBody topic;
    std::string line;
    const std::size_t target = random() % 300;
    while (line.size() < target) {
      const std::string& token = tokens[random() % tokens.size()];
      // Now and then a link of the caller's, placed where its marks fit the stored line. Its
      // text starts with "=", which no reference does.
      if (random() % 8 == 0 && line.size() + token.size() + 3 <= Text255::kMax - 2) {
        line += kLinkMark + ("=" + token) + kLinkMark;
        topic.AddLinkTarget(Text255("=" + token), 0);
      } else {
        line += token;
      }
    }
    AddMarkedLine(Text255(line), topic, kExec, f.mark);

    const std::string& stored = topic.Lines[0].str();
    ASSERT_EQ(MarkCount(topic.Lines[0]), 2 * topic.LinkTargets.size()) << line;
    // Table references and the caller's links have their text as their key.
    std::size_t k = 0;
    for (std::size_t open = stored.find(kLinkMark); open != std::string::npos; ++k) {
      const std::size_t close = stored.find(kLinkMark, open + 1);
      const std::string text = stored.substr(open + 1, close - open - 1);
      if (text[0] == '#' || text[0] == '=') {
        ASSERT_EQ(topic.LinkTargets[k], text) << line;
      }
      open = stored.find(kLinkMark, close + 1);
    }
  }
  EXPECT_EQ(f.console.text(), "");
}

}  // namespace
}  // namespace wrenbic
