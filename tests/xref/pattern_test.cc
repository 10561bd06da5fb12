/*
 * Checks how a pattern is matched against a line at a given position: the text that becomes a
 * link, the key built from the template, and where the position ends up. Control codes in the
 * pattern take digits or register names from the text and put them into the template's slots.
 * Tables cover matches, patterns that disagree with their template, and log records of matches
 * that look cut short. SkipPhrase steps over a phrase without linking it. The tests on long lines
 * check that no link mark is lost when two more are put in.
 */
#include "xref/pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/mark_fixture.h"

namespace wrenbic {
namespace {

using testing::KeysOf;
using testing::MarkFixture;

// Writes a LinkMark as '|' so that expected lines stay readable.
std::string Marks(std::string text) {
  for (char& c : text) {
    if (c == '|') c = kLinkMark;
  }
  return text;
}

struct MatchCase {
  const char* name;
  std::string line;
  std::size_t position;  // 0-based
  std::string pattern;
  std::string key_template;
  // Expected; no key means no match (line and position then stay as they were).
  std::string marked = {};
  // The place of the closing mark, counted with the opening one: for "see int 2fh." it is 4 + 7 +
  // 1 = 12.
  std::size_t end = 0;
  std::vector<std::string> keys = {};
};

// Each \x03 takes a hex digit or an X, and the H may be missing from the text, so INT 21, INT 21h
// and INT XXh all match.
const std::string kInt = "INT \x03\x03H";
// The same slots without the H, so the key comes out alike whether or not the text had one.
const std::string kIntKey = "INT \x03\x03";

// Literals are split before a D because a hex escape takes in every hex digit after it: "\x03D"
// would be one character. Slots fill from the left; with one slot for 4Bh, the optional codes put
// in the 4 and drop the B without an error.
const MatchCase kMatchCases[] = {
    {"LowerCaseH", "INT 21h", 0, kInt, kIntKey, "|INT 21h|", 8, {"INT 21"}},
    {"UpperCaseH", "INT 21H", 0, kInt, kIntKey, "|INT 21H|", 8, {"INT 21"}},
    {"LowerCaseText", "int 21h", 0, kInt, kIntKey, "|int 21h|", 8, {"INT 21"}},
    {"OptionalHMissing", "INT 21 is", 0, kInt, kIntKey, "|INT 21| is", 7, {"INT 21"}},
    {"OptionalHAtLineEnd", "INT 21", 0, kInt, kIntKey, "|INT 21|", 7, {"INT 21"}},
    {"TooShortAtLineEnd", "INT 2", 0, kInt, kIntKey},
    {"XStandsForH", "INT 2Fx", 0, kInt, kIntKey, "|INT 2Fx|", 8, {"INT 2F"}},
    {"DigitsKeepTheirCase", "see int 2fh.", 4, kInt, kIntKey, "see |int 2fh|.", 12, {"INT 2f"}},
    {"XXAsLiteralPattern", "INT XXh", 0, "INT XXH", "TITLES", "|INT XXh|", 8, {"TITLES"}},
    {"XXAsDigits", "INT XXh", 0, kInt, kIntKey, "|INT XXh|", 8, {"INT XX"}},
    {"LowerXInPatternIsLiteral", "MEM 0040h:hhhhh", 0, "MEM \x06\x06\x06\x06H:xxxxH", "MEMORY"},
    {"XElementTakesHAndL", "CALL HLXXh", 0, "CALL XXXXH", "FAR", "|CALL HLXXh|", 11, {"FAR"}},
    {"RegisterRejectsAX", "AX=1234h", 0, "\x04\x04=\x03\x03\x03\x03H", "\x04\x04\x03\x03\x03\x03"},
    {"WordRegisterInLowerCase",
     "ds=1234h",
     0,
     "\x04\x04=\x03\x03\x03\x03H",
     "\x04\x04\x03\x03\x03\x03",
     "|ds=1234h|",
     9,
     {"ds1234"}},
    {"ByteRegisterRejectsDS", "ds=12h", 0, "\x05\x05=\x03\x03H", "\x05\x05\x03\x03"},
    {"ByteRegister",
     "Vx=12h",
     0,
     "\x05\x05=\x03\x03H",
     "\x05\x05\x03\x03",
     "|Vx=12h|",
     7,
     {"Vx12"}},
    {"OptionalCodesWithoutSlots",
     "DL=80h/81h",
     0,
     "\x08\x08=\x06\x06H/\x06\x06H",
     "21",
     "|DL=80h/81h|",
     11,
     {"21"}},
    {"OptionalDigitFillsASlotLeft", "AH=4Bh", 0, "AH=\x06\x06H", "\x03", "|AH=4Bh|", 7, {"4"}},
    {"MismatchInTheMiddle", "INT 21/AX=4B0", 0, "INT \x03\x03H/AX=\x03\x03\x03\x03H",
     "\x03\x03\x03\x03\x03\x03"},
    {"Qualifier",
     "INT 21/AX=4B00h\"exec\" more",
     0,
     "INT \x03\x03H/AX=\x03\x03\x03\x03H",
     "\x03\x03\x03\x03\x03\x03"
     "D",
     "|INT 21/AX=4B00h|\"exec\" more",
     16,
     {"214B00D\"exec\""}},
    {"QualifierDropsIntPrefix",
     "INT 2Fh\"NetWare\"",
     0,
     kInt,
     kIntKey,
     "|INT 2Fh|\"NetWare\"",
     8,
     {"2F\"NetWare\""}},
    {"UnclosedQualifier",
     "INT 2Fh\"NetWare",
     0,
     kInt,
     kIntKey,
     "|INT 2Fh|\"NetWare",
     8,
     {"INT 2F"}},
    {"ClosingQuoteStaysOutOfTheLink",
     "@XXXXh:XXXXh\"Foo\"",
     0,
     "@XXXXH:XXXXH\"",
     "@xxxxxxxx",
     "|@XXXXh:XXXXh|\"Foo\"",
     13,
     {"@xxxxxxxx\"Foo\""}},
    {"ClosingQuoteRequired", "@XXXXh:XXXXh", 0, "@XXXXH:XXXXH\"", "@xxxxxxxx"},
};

class MatchReferenceTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchReferenceTable, LinkTextKeyAndPosition) {
  const MatchCase& c = GetParam();
  MarkFixture f;
  TopicBody topic;
  Text255 line(c.line);
  std::size_t position = c.position;
  // The 0 says that no links follow this one, so the key goes to the end of the topic's list.
  bool matched = MatchReference(line, position, c.pattern, c.key_template, topic, 0, f.mark);
  if (c.keys.empty()) {
    EXPECT_FALSE(matched);
    EXPECT_EQ(line.str(), c.line);
    EXPECT_EQ(position, c.position);
  } else {
    EXPECT_TRUE(matched);
    EXPECT_EQ(line.str(), Marks(c.marked));
    EXPECT_EQ(position, c.end);
    // The caller is left on the closing mark itself, not behind it.
    EXPECT_EQ(line[position], kLinkMark);
  }
  // Covers the mismatch rows too: their expected list is empty, so no key may have been added.
  EXPECT_EQ(KeysOf(topic), c.keys);
  EXPECT_EQ(f.console.text(), "");
}

// The row names become test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MatchReferenceTable, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchReference, KeyGoesBeforeTheLinksThatFollow) {
  MarkFixture f;
  TopicBody topic;
  topic.AddLinkTarget("before", 0);
  topic.AddLinkTarget("first after", 0);
  topic.AddLinkTarget("second after", 0);
  Text255 line(Marks("|a| INT 21h |b| |c|"));
  std::size_t position = 4;
  // Links b and c stand after position 4, hence the 2. The new key goes in before the last two
  // targets, which keeps the list in the order of the marks on the line.
  ASSERT_TRUE(MatchReference(line, position, kInt, kIntKey, topic, 2, f.mark));
  EXPECT_EQ(line.str(), Marks("|a| |INT 21h| |b| |c|"));
  EXPECT_EQ(KeysOf(topic),
            (std::vector<std::string>{"before", "INT 21", "first after", "second after"}));
}

TEST(MatchReference, MismatchLeavesEverythingAsItWas) {
  MarkFixture f;
  TopicBody topic;
  topic.AddLinkTarget("kept", 0);
  Text255 line("INT 21/AX=4B0Gh");
  std::size_t position = 0;
  // The G fails at the last digit, when five slots already have their digits, so a partly built
  // key must be dropped without a trace.
  EXPECT_FALSE(MatchReference(line, position, "INT \x03\x03H/AX=\x03\x03\x03\x03H",
                              "\x03\x03\x03\x03\x03\x03", topic, 0, f.mark));
  EXPECT_EQ(line.str(), "INT 21/AX=4B0Gh");
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(KeysOf(topic), std::vector<std::string>{"kept"});
  EXPECT_EQ(f.LogText(), "");
}

// In DigitWithoutSlot the 1 takes the only slot and the 2 has none, so there is no link. The
// reported pattern lacks its H because the text A12 has none.
struct ErrorCase {
  const char* name;
  std::string line;
  std::string pattern;
  std::string key_template;
  std::string console;  // the two lines expected
  // Errors 1 to 3, a code without a slot, refuse the match. Error 4, a slot left without text,
  // still makes the link.
  bool matched;
};

// Rows whose pattern and template disagree; the reference table has none.
const ErrorCase kErrorCases[] = {
    {"DigitWithoutSlot", "A12", "AH\x03\x03", "\x03",
     "A12\nerror in keyword pattern (1) A\x03\x03 1\n", false},
    {"RegisterWithoutSlot", "BX", "\x04\x04", "x", "BX\nerror in keyword pattern (2) \x04\x04 x\n",
     false},
    {"ByteRegisterWithoutSlot", "bl=1", "\x05\x05=\x03", "\x04\x04\x03",
     "bl=1\nerror in keyword pattern (3) \x05\x05=\x03 \x04\x04\x03\n", false},
    {"SlotLeftOver", "5h", "\x03H", "\x03\x03", "5h\nerror in keyword pattern (4) \x03H 5\x03\n",
     true},
};

class PatternErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PatternErrors, TwoConsoleLines) {
  const ErrorCase& c = GetParam();
  MarkFixture f;
  TopicBody topic;
  Text255 line(c.line);
  std::size_t position = 0;
  EXPECT_EQ(MatchReference(line, position, c.pattern, c.key_template, topic, 0, f.mark), c.matched);
  EXPECT_EQ(f.console.text(), c.console);
  // A refused match must not leave a half-filled key behind.
  EXPECT_EQ(topic.LinkTargets.size(), c.matched ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatternErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PatternErrors, LeftOverSlotsStayInTheKey) {
  MarkFixture f;
  TopicBody topic;
  Text255 line("5");
  std::size_t position = 0;
  // The 5 fills the first slot and the pattern then ends, so both register codes stay in the key
  // as raw characters.
  ASSERT_TRUE(MatchReference(line, position, "\x03", "\x03\x04\x04", topic, 0, f.mark));
  EXPECT_EQ(KeysOf(topic), std::vector<std::string>{"5\x04\x04"});
  EXPECT_EQ(line.str(), Marks("|5|"));
}

// One row for each way the text can go on after a match; an empty log means that the match counts
// as complete.
struct RecordCase {
  const char* name;
  std::string line;
  std::string pattern;
  std::string key_template;
  std::string log;
};

// A record needs text that runs on: "/A" or "12" count, while a space, the line end, a single
// character, "- " and "/R" do not. The key length matters as well: INT 21 12345 has 12 characters
// and is recorded, one more and it is not.
const RecordCase kRecordCases[] = {
    {"SlashAndLetterFollow", "INT 21/AH=4Ch/AL=01h", "INT \x03\x03H/AH=\x03\x03H",
     "\x03\x03\x03\x03"
     "D",
     "INT 21/AH=4Ch/AL=01h\nnot a complete pattern INT \x03\x03/AH=\x03\x03H for keyword 214CD\n"},
    {"SpaceFollows", "INT 21/AH=4Ch /AL", "INT \x03\x03H/AH=\x03\x03H",
     "\x03\x03\x03\x03"
     "D",
     ""},
    {"LineEnds", "INT 21/AH=4Ch", "INT \x03\x03H/AH=\x03\x03H",
     "\x03\x03\x03\x03"
     "D",
     ""},
    {"OnlyOneCharacterFollows", "INT 21/AH=4Ch/", "INT \x03\x03H/AH=\x03\x03H",
     "\x03\x03\x03\x03"
     "D",
     ""},
    {"DashAndSpaceFollow", "INT 21h- see", kInt, kIntKey, ""},
    {"DigitsFollow", "INT 21h12", kInt, kIntKey,
     "INT 21h12\nnot a complete pattern INT \x03\x03H for keyword INT 21\n"},
    {"ReadOrWriteFollows", "PORT 60h/R", "PORT \x03\x03H", "P\x03\x03", ""},
    {"KeyOf12Characters", "INT 21h/x", kInt, "INT \x03\x03 12345",
     "INT 21h/x\nnot a complete pattern INT \x03\x03H for keyword INT 21 12345\n"},
    {"KeyOf13CharactersCountsAsComplete", "INT 21h/x", kInt, "INT \x03\x03 123456", ""},
};

class IncompleteRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(IncompleteRecords, WrittenToTheLog) {
  const RecordCase& c = GetParam();
  MarkFixture f;
  TopicBody topic;
  Text255 line(c.line);
  std::size_t position = 0;
  // Holds for every row, as the record is a note beside the match and does not undo it.
  EXPECT_TRUE(MatchReference(line, position, c.pattern, c.key_template, topic, 0, f.mark));
  EXPECT_EQ(f.LogText(), c.log);
  EXPECT_EQ(topic.LinkTargets.size(), 1u);  // the link is made all the same
}

INSTANTIATE_TEST_SUITE_P(Cases, IncompleteRecords, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IncompleteRecords, DefaultLogWritesNowhere) {
  IncompleteLog log;
  StringConsole console;
  MarkContext mark{console, log};
  TopicBody topic;
  Text255 line("INT 21h12");
  std::size_t position = 0;
  // This line would be recorded in a log with a target, as DigitsFollow shows; here the match must
  // succeed all the same, and the record must not turn up on the console.
  EXPECT_TRUE(MatchReference(line, position, kInt, kIntKey, topic, 0, mark));
  EXPECT_EQ(console.text(), "");
}

TEST(SkipPhrase, MovesToTheLastCharacterAndLinksNothing) {
  MarkFixture f;
  // The end is the last character of the phrase: "CX=CX-1" has seven characters, so 0 becomes 6,
  // and from 4 it becomes 10.
  const struct {
    std::string line;
    std::size_t position;
    bool matched;
    std::size_t end;
  } cases[] = {
      {"CX=CX-1", 0, true, 6},  {"dec cx=cx-1 ok", 4, true, 10},
      {"CH=CL-1", 0, true, 6},  // X stands for H and L here as well
      {"CX=CX-2", 0, false, 0}, {"CX=CX-", 0, false, 0},
  };
  for (const auto& c : cases) {
    std::size_t position = c.position;
    EXPECT_EQ(SkipPhrase(Text255(c.line), position, "CX=CX-1", f.mark), c.matched) << c.line;
    // After a mismatch the position has to be where it was, so that the caller can try something
    // else there.
    EXPECT_EQ(position, c.matched ? c.end : c.position) << c.line;
  }
  std::size_t position = 0;
  // An empty phrase has no last character to move to, so it never matches.
  EXPECT_FALSE(SkipPhrase(Text255("abc"), position, "", f.mark));
  // The phrases matched above end the line or have a space after them, so none looks cut short.
  EXPECT_EQ(f.LogText(), "");
}

TEST(SkipPhrase, RecordsAPhraseThatLooksCutShort) {
  MarkFixture f;
  std::size_t position = 0;
  // "0h" follows the match, so it is recorded; with no key involved, the record leaves out the
  // "for keyword" part.
  EXPECT_TRUE(SkipPhrase(Text255("CX=CX-10h"), position, "CX=CX-1", f.mark));
  EXPECT_EQ(f.LogText(), "CX=CX-10h\nnot a complete pattern CX=CX-1\n");
}

// Both marks put in at once make the line that two insertions make, for every length (up to
// the full 255, where the end is cut), with the same padding after it.
TEST(MarkedLine, BracketIsTwoInsertions) {
  for (std::size_t size = 0; size <= Text255::kMax; ++size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
    // Long lines are tried only with ends in their last 40 characters, where the cut at 255 takes
    // effect; trying every end would make the test far slower.
    for (std::size_t end = size < 40 ? 0 : size - 40; end <= size; ++end) {
      // Covers a link from the line start, one of a single character and an empty one, where both
      // marks stand side by side. The test on end keeps 0 - 1 from wrapping.
      for (std::size_t start : {std::size_t{0}, end / 2, end > 0 ? end - 1 : 0, end}) {
        MarkedLine inserted(text);
        // The end goes first: a mark put in at start would move the end along by one.
        inserted.Insert(end, kLinkMark);
        inserted.Insert(start, kLinkMark);
        MarkedLine bracketed(text);
        bracketed.Bracket(start, end, kLinkMark);
        ASSERT_EQ(bracketed.view(), inserted.view()) << size << " " << start << " " << end;
        ASSERT_EQ(bracketed.stored(), inserted.stored()) << size << " " << start << " " << end;
        const auto padding = [](const MarkedLine& line) {
          // Reads past the text on purpose, as the bytes after it are part of what Bracket has to
          // reproduce.
          return std::string_view(line.data() + line.size(), MarkedLine::kPadding);
        };
        ASSERT_EQ(padding(bracketed), padding(inserted)) << size << " " << start << " " << end;
      }
    }
  }
}

TEST(MatchReference, RefusedWhenTheMarksWouldLeaveTheStoredLine) {
  // The stored line is " " + the marked line, cut to 255: the last mark may stand at 0-based
  // position 253 of the marked line.
  for (std::size_t start : {244u, 245u, 246u, 247u}) {
    MarkFixture f;
    TopicBody topic;
    std::string text = std::string(start, '.') + "INT 21h";
    Text255 line(text);
    std::size_t position = start;
    // From 245 the closing mark lands on 245 + 7 + 1 = 253, and the stored line is 1 + 254 = 255
    // characters long. One further and the mark would be cut off.
    const bool fits = start <= 245;
    EXPECT_EQ(MatchReference(line, position, kInt, kIntKey, topic, 0, f.mark), fits) << start;
    EXPECT_EQ(topic.LinkTargets.size(), fits ? 1u : 0u);
    if (!fits) {
      EXPECT_EQ(line.str(), text);
    }
  }
}

TEST(MatchReference, RefusedWhenItWouldPushALaterMarkOut) {
  MarkFixture f;
  TopicBody topic;
  topic.AddLinkTarget("later", 0);
  // The later link's closing mark stands at position 252; two more marks before it would
  // move it to 254.
  std::string text = "INT 21h " + std::string(241, '.') + "|ab|";
  text = Marks(text);
  // Guards the sum behind the test: 8 characters, 241 dots, then the opening mark, a and b put the
  // closing mark at 252.
  ASSERT_EQ(text.rfind(kLinkMark), 252u);
  Text255 line(text);
  std::size_t position = 0;
  EXPECT_FALSE(MatchReference(line, position, kInt, kIntKey, topic, 1, f.mark));
  EXPECT_EQ(line.str(), text);
  EXPECT_EQ(KeysOf(topic), std::vector<std::string>{"later"});

  // One character less and it fits: the later mark lands on 253.
  text = Marks("INT 21h " + std::string(240, '.') + "|ab|");
  line = Text255(text);
  // The refused call left position at 0 and the topic with its one link, so both can be used again
  // here.
  EXPECT_TRUE(MatchReference(line, position, kInt, kIntKey, topic, 1, f.mark));
  EXPECT_EQ(KeysOf(topic), (std::vector<std::string>{"INT 21", "later"}));
  EXPECT_EQ(line.view().rfind(kLinkMark), kLastMarkPosition);
}

}  // namespace
}  // namespace wrenbic
