/*
 * Checks the table of reference rows from its layout up to finished links. The first tests fix
 * which rows each leading letter selects and which keys the rows build from an entry's interrupt,
 * function and category. The middle tests run each quick path beside the plain one: short
 * templates against full ones, key-free matching against real matching, and the row filter against
 * matching. The last test sends one sample line per linking row through the whole marker and
 * compares link text and key. Random lines come from fixed seeds, so a failure repeats on the next
 * run.
 */
#include "xref/reference_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "support/mark_fixture.h"
#include "xref/link_marker.h"
#include "xref/pattern.h"

namespace wrenbic {
namespace {

using testing::KeysOf;
using testing::MarkFixture;

std::vector<int> NumbersOf(std::span<const ReferenceRow> rows) {
  std::vector<int> numbers;
  for (const ReferenceRow& row : rows) numbers.push_back(row.Number);
  return numbers;
}

// Both ends are included, so Range(38, 42) holds five numbers; a first above last gives an empty
// list.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

TEST(ReferenceTable, SixtyFourRowsInOrderAndTheirGroups) {
  EXPECT_EQ(NumbersOf(ReferenceTable()), Range(1, 64));
  EXPECT_EQ(NumbersOf(ReferenceGroup('I').Rows), Range(1, 23));
  EXPECT_EQ(NumbersOf(ReferenceGroup('A').Rows), Range(24, 37));
  // These letters share one set of rows, and 'C' has the same five followed by ten more, so a row
  // can belong to several groups.
  for (unsigned char c : std::string("BDEFGSV")) {
    EXPECT_EQ(NumbersOf(ReferenceGroup(c).Rows), Range(38, 42)) << c;
  }
  EXPECT_EQ(NumbersOf(ReferenceGroup('C').Rows), Range(38, 52));
  EXPECT_EQ(NumbersOf(ReferenceGroup('@').Rows), Range(53, 55));
  EXPECT_EQ(NumbersOf(ReferenceGroup('M').Rows), Range(56, 59));
  EXPECT_EQ(NumbersOf(ReferenceGroup('P').Rows), Range(60, 64));
  for (unsigned char c : std::string("iaHTZ#0 \x02"))
    EXPECT_TRUE(ReferenceGroup(c).Rows.empty()) << c;
  // The text every row of a group starts with is tested once for the whole group.
  EXPECT_EQ(ReferenceGroup('I').Lead, "INT ");
  EXPECT_EQ(ReferenceGroup('A').Lead, "A");
  // The rows under 'C' begin in different ways, among them "CX=", "CMOS" and "CALL", so there is
  // no common text to test ahead of them.
  EXPECT_EQ(ReferenceGroup('C').Lead, "");
  EXPECT_EQ(ReferenceGroup('P').Lead, "PORT ");
  const auto skips = std::count_if(ReferenceTable().begin(), ReferenceTable().end(),
                                   [](const ReferenceRow& row) { return row.Skip; });
  EXPECT_EQ(skips, 1);
  // Row numbers start at 1 and indexes at 0, so index 38 is row 39, the one row that passes over
  // text without making a link.
  EXPECT_TRUE(ReferenceTable()[38].Skip);
  EXPECT_EQ(ReferenceTable()[38].Pattern, "CX=CX-1");
}

// Every digit and register element that must fill a slot has one in the template, and every
// slot is filled: the table raises no pattern error, whatever the entry.
TEST(ReferenceTable, PatternsAndTemplatesAgree) {
  const EntryContext entry{"21", "4B00", "D"};
  std::string key;
  for (const ReferenceRow& row : ReferenceTable()) {
    // The skip row makes no link, so there is no key to hold against its pattern.
    if (row.Skip) continue;
    BuildKeyTemplate(row.Key, entry, key);
    auto count = [](std::string_view s, char c) { return std::count(s.begin(), s.end(), c); };
    // A slot is a control byte that stands in both pattern and key. In row 33, "AL=01h/BX=0001h"
    // puts 01 and 0001 into \x03 slots and BX into \x04 slots, so unequal counts would leave a
    // slot unfilled or a character without a place.
    EXPECT_EQ(count(row.Pattern, '\x03'), count(key, '\x03')) << row.Number;
    EXPECT_EQ(count(row.Pattern, '\x04'), count(key, '\x04')) << row.Number;
    EXPECT_EQ(count(row.Pattern, '\x05'), count(key, '\x05')) << row.Number;
    EXPECT_EQ(count(row.Pattern, '\x07'), 0) << row.Number;
  }
}

TEST(ReferenceTable, TemplatesTakeTheEntryContext) {
  const EntryContext entry{"21", "4B00", "D"};
  const EntryContext empty{};
  std::string key;
  const struct {
    int row;
    const EntryContext& entry;
    // The literals below are split before "D" because a hex escape takes in every hex digit that
    // follows: "\x03D" would be the single character 0x3D. Row 33 takes only the "4B" of the
    // function, since the reference supplies the other half itself, while row 38 takes all of
    // "4B00".
    std::string key;
  } cases[] = {
      {33, entry,
       "214B\x03\x03\x04\x04\x03\x03\x03\x03"
       "D"},
      {26, entry, "INT 21"},
      {38, entry,
       "214B00\x04\x04\x03\x03\x03\x03"
       "D"},
      {62, entry, "P\x03\x03\x03\x03\x03\x03\x03 D"},
      {35, empty, ""},
      {27, empty, "\x03\x03\x03\x03"},
  };
  for (const auto& c : cases) {
    // The same string serves every case and is compared whole, so the call has to replace what the
    // previous case left, not append to it.
    BuildKeyTemplate(ReferenceTable()[c.row - 1].Key, c.entry, key);
    EXPECT_EQ(key, c.key) << c.row;
  }
}

// The templates built from the compiled rows and an entry's settled parts are the templates,
// part by part; an entry with a longer text has none settled.
TEST(ReferenceTable, ShortTemplatesAreTheTemplates) {
  const EntryContext entries[] = {{"21", "4B00", "D"}, {}, {"2F", "--01", "?"}, {"", "4B", ""}};
  // Each entry is copied because SettleEntry changes it, and it must run before the short
  // templates are built, as they rely on the settled parts.
  for (EntryContext entry : entries) {
    SettleEntry(entry);
    ASSERT_TRUE(entry.ShortParts);
    // One letter is enough for each distinct set of rows; 'B' stands for all the letters that
    // share rows 38 to 42. Every letter here must have a group, as the result of GroupAt is
    // dereferenced at once.
    for (const unsigned char letter : std::string_view("IABC@MP")) {
      const compiled::Group& group = *compiled::GroupAt(letter);
      for (std::size_t r = 0; r < group.rows.size(); ++r) {
        std::array<char, Text255::kMax> key;
        std::array<std::size_t, 4> starts;
        const std::size_t size = BuildKeyTemplate(group.rows[r].Key, entry, key, starts);
        std::array<char, Text255::kMax + 16> short_key;
        std::array<std::size_t, 4> short_starts;
        const std::size_t short_size =
            BuildShortKeyTemplate(group.compiled[r], entry, short_key, short_starts);
        EXPECT_EQ(std::string_view(short_key.data(), short_size),
                  std::string_view(key.data(), size))
            << group.rows[r].Number;
        // Neither array is initialised, so both builders have to set all four starts for every
        // row, even where a part is empty.
        EXPECT_EQ(short_starts, starts) << group.rows[r].Number;
      }
    }
  }
  // One long part is enough to leave the entry unsettled, though the other two are short.
  EntryContext long_text{"21", "4B00", Text255(std::string(17, 'D'))};
  SettleEntry(long_text);
  EXPECT_FALSE(long_text.ShortParts);
}

// Marking passes over rows that MatchesIgnoringKey rejects; for the table's rows that must
// be exactly the rows that would fail.
TEST(ReferenceTable, RowsFailExactlyWherePatternsFailWithTheKeyLeftAside) {
  // Fragments of real references, joined at random, give many near misses as well as matches. A
  // line stops growing at 40 characters or more, so it ends between 40 and 44.
  const std::vector<std::string> pieces = {
      "INT ", "21", "2F",   "h",  "H",     "x",     "/",    "-", "=", "AX", "AH", "AL", "BX",
      "dl",   "CX", "4B00", "01", "CMOS ", "PORT ", "MEM ", "@", ":", "?",  "\"", " "};
  const EntryContext entry{"21", "4B00", "D"};
  std::mt19937 random(7);
  std::string key;
  StringConsole console;
  IncompleteLog log;
  MarkContext mark{console, log};
  int matches = 0;
  for (int round = 0; round < 600; ++round) {
    std::string text;
    while (text.size() < 40) text += pieces[random() % pieces.size()];
    const Text255 line(text);
    for (std::size_t p = 0; p < line.size(); ++p) {
      for (const ReferenceRow& row : ReferenceTable()) {
        // Topic, line copy, position and key are made anew for each row, so that nothing one
        // attempt changes can affect the next.
        TopicBody topic;
        Text255 copy = line;
        std::size_t position = p;
        bool matched;
        if (row.Skip) {
          matched = SkipPhrase(copy, position, row.Pattern, mark);
        } else {
          BuildKeyTemplate(row.Key, entry, key);
          matched = MatchReference(copy, position, row.Pattern, key, topic, 0, mark);
        }
        ASSERT_EQ(MatchesIgnoringKey(line, p, row.Pattern), matched)
            << "row " << row.Number << " at " << p << " of " << text;
        matches += matched;
      }
    }
  }
  // No row may report a pattern error on the console, however odd the line.
  EXPECT_EQ(console.text(), "");
  EXPECT_GT(matches, 500);  // the lines hold references enough to try both answers
}

// The filter on the characters after a group's letter may let rows through that then fail,
// but never one that matches, whatever the bytes after the line hold.
TEST(ReferenceTable, RowsAllowedKeepEveryRowThatMatches) {
  const std::vector<std::string> pieces = {
      "INT ", "21", "2F", "h",     "H",     "x",    "/", "-", "=", "AX", "AH", "AL",    "BX",  "dl",
      "CX",   "SF", "01", "CMOS ", "PORT ", "MEM ", "@", ":", "?", "\"", " ",  "CALL ", "MSR "};
  std::mt19937 random(11);
  int kept = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const std::size_t size = 8 + random() % 40;
    while (text.size() < size) text += pieces[random() % pieces.size()];
    std::string padded = text;
    // The filter looks ahead from the letter, even when that is the last character of the line.
    // The padding keeps those reads inside the string, and its random bytes show that the filter
    // does not depend on what follows. Matching gets the unpadded text, so it still stops at the
    // true end.
    for (std::size_t i = 0; i < compiled::kFilterDepth; ++i) {
      padded += static_cast<char>(random() % 256);
    }
    const auto* s = reinterpret_cast<const unsigned char*>(padded.data());
    for (std::size_t p = 0; p < text.size(); ++p) {
      const compiled::Group* group = compiled::GroupAt(s[p]);
      if (group == nullptr) continue;
      // Bit r stands for the row at index r within the group, not for the row's number: in group
      // 'A', bit 0 is row 24.
      const compiled::RowSet allowed = compiled::RowsAllowed(*group, s + p);
      for (std::size_t r = 0; r < group->rows.size(); ++r) {
        // Only one direction is checked. A row that is allowed but fails merely costs a match
        // attempt, whereas a matching row left out would lose a link.
        if (!MatchesIgnoringKey(text, p, group->rows[r].Pattern)) continue;
        ASSERT_NE(allowed >> r & 1, 0u)
            << "row " << group->rows[r].Number << " at " << p << " of " << text;
        ++kept;
      }
    }
  }
  EXPECT_GT(kept, 500);  // the lines hold references enough for the check to bite
}

struct RowExample {
  int row;
  std::string linked;  // a reference of the row's shape: the link's text
  // Parts the reference does not state come from the entry or become dashes. "INT
  // 21/AH=44h/BX=0001h" gives 21, 44, "--" for the missing AL, BX0001 and the category D;
  // "BX=0001h" alone takes 214B00 from the entry.
  std::string key;
  // Text here can still decide the row and key: rows 50 and 51 have the same linked text, but a
  // following "PMODE" in quotes enters the key of row 50 while staying outside its link.
  std::string rest = "";  // what follows it in the line, outside the link
};

// One reference of every row, marked in an entry of INT 21 function 4B00h, category D: a
// fault in any row's pattern or template shows here. Earlier rows of the group must not take
// the text first.
const RowExample kRowExamples[] = {
    {1, "INT 10/AX=4F02h/BX=0101h", "104F02BX0101D"},
    {2, "INT 13/AX=2000h/DL=81h", "1320D"},
    {3, "INT 13/AX=0201h/DL=80h", "130201DL80D"},
    {4, "INT 21/AX=4202h/CX=0/DX=0", "2142D"},
    {5, "INT 21/AX=4B00h-4B03h", "INT 21"},
    {6, "INT 21/AX=4B00h", "214B00D"},
    {7, "INT 21/AH=4B00h", "214B00D"},
    {8, "INT 21/AH=44h/BX=0001h", "2144--BX0001D"},
    {9, "INT 21/AH=44h/BL=01h", "2144--BL01D"},
    {10, "INT 21/AH=4Bh-4Dh", "INT 21"},
    {11, "INT 21/AH=4Ch", "214CD"},
    {12, "INT 2F/AL=01h/BX=1234h", "2F--01BX1234D"},
    {13, "INT 2F/AL=01h/CL=12h", "2F--01CL12D"},
    {14, "INT 2F/AL=01h", "2F--01D"},
    {15, "INT 10/BX=1234h", "10----BX1234D"},
    {16, "INT 10/BL=12h", "10----BL12D"},
    {17, "INT 10/4F02h", "104F02D"},
    {18, "INT 10/4Fh-50h", "INT 10"},
    {19, "INT 10/4Fh", "104FD"},
    {20, "INT 10-INT 1Fh", "TITLES"},
    {21, "INT 10-1Fh", "TITLES"},
    {22, "INT XXh", "TITLES"},
    {23, "int 21h", "INT 21"},
    {24, "AX=4F02h/BX=0101h", "214F02BX0101D"},
    {25, "AX=0201h/DL=80h", "210201DL80D"},
    {26, "AX=4B00h-4B03h", "INT 21"},
    {27, "AX=4B00h", "214B00D"},
    {28, "AH=4Bh/AL=01h", "214B01D"},
    {29, "AH=44h/BX=0001h", "2144--BX0001D"},
    {30, "AH=44h/BL=01h", "2144--BL01D"},
    {31, "AH=4Bh-4Dh", "INT 21"},
    {32, "AH=4Ch", "214CD"},
    {33, "AL=01h/BX=0001h", "214B01BX0001D"},
    {34, "AL=01h/BL=01h", "214B01BL01D"},
    {35, "AL=00h/01h", "214BD"},
    {36, "AL=00h-03h", "214BD"},
    {37, "al=01h", "214B01D"},
    {38, "BX=0001h", "214B00BX0001D"},
    {40, "DL=80h/81h", "214B00D"},
    {41, "DL=80h-81h", "214B00D"},
    {42, "DL=80h", "214B00DL80D"},
    {43, "CMOS data", "CMOS"},
    {44, "CMOS 8086/88", "CMOS"},
    {45, "CMOS 80C86/88", "CMOS"},
    {46, "CMOS 0010h", "R0010D"},
    {47, "CMOS 10h-11h", "R1011D"},
    {48, "CMOS 10h", "R10D"},
    {49, "CMOS", "CMOS"},
    {50, "CALL XXXXh:XXXXh", "@xxxxxxxx\"PMODE\"", "\"PMODE\""},
    {51, "CALL XXXXh:XXXXh", "FAR CALLS"},
    {52, "CALL F000h:FFF0h", "@F000FFF0D"},
    {53, "@XXXXh:XXXXh", "@xxxxxxxx\"PMODE\"", "\"PMODE\""},
    {54, "@XXXXh:XXXXh", "FAR CALLS"},
    {55, "@F000h:FFF0h", "@F000FFF0D"},
    {56, "MEM 0040h:xxxxh", "MEMORY"},
    {57, "MEM 0040h:0017h", "M00400017D"},
    {58, "MEM 000F0000h", "M000F0000D"},
    {59, "MSR 00000010h", "S00000010D"},
    {60, "PORT ACCESS", "PORTS"},
    {61, "PORT 0060h-0064h", "P00600064D"},
    {62, "PORT 0060h-006h", "P0060006 D"},
    {63, "PORT 0060h-????h", "P0060????D"},
    {64, "port 0060h", "P0060D"},
};

class RowExamples : public ::testing::TestWithParam<RowExample> {};

TEST_P(RowExamples, LinkTextAndKey) {
  const RowExample& c = GetParam();
  MarkFixture f;
  TopicBody topic;
  // The marker is not told which row to use, so a row that takes the text too early shows up as a
  // different key or link extent.
  AddMarkedLine(Text255(c.linked + c.rest), topic, EntryContext{"21", "4B00", "D"}, f.mark);
  // Stops the test here when no line was added, since the next check reads the first one.
  ASSERT_EQ(topic.Lines.size(), 1u);
  // The stored line gains a leading space, and the same mark character opens and closes the link.
  EXPECT_EQ(topic.Lines[0].str(), " " + std::string(1, kLinkMark) + c.linked + kLinkMark + c.rest);
  EXPECT_EQ(KeysOf(topic), std::vector<std::string>{c.key});
  EXPECT_EQ(f.console.text(), "");
  EXPECT_EQ(f.LogText(), "");
}

// Test names must be unique, which holds because each row number occurs once in the examples. Row
// 39 has none, as it makes no link.
INSTANTIATE_TEST_SUITE_P(EveryRow, RowExamples, ::testing::ValuesIn(kRowExamples),
                         [](const auto& info) { return "Row" + std::to_string(info.param.row); });

}  // namespace
}  // namespace wrenbic
