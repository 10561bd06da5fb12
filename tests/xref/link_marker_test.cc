#include "xref/link_marker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/line_reader.h"
#include "support/list_folder.h"
#include "support/mark_fixture.h"
#include "text/upper_case.h"
#include "xref/line_scan.h"
#include "xref/pattern.h"
#include "xref/reference_table.h"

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

// The marking rules applied one position after the other, every row of the group tried in
// its order with its template built: what the marker must do, however it finds the places
// where something can happen.
void MarkStraightforwardly(const Text255& line, TopicBody& topic, const EntryContext& entry,
                           MarkContext& mark) {
  Text255 marked = line;
  std::size_t m = MarkCount(marked);
  std::string key;
  auto is_digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  for (std::size_t p = 0; p < marked.size(); ++p) {
    if (marked[p] == kLinkMark && m > 0) --m;
    if (m % 2 == 1) continue;
    // Table references, four or five characters, with every mark kept in the stored line.
    if (p + 5 <= marked.size() && marked[p] == '#' &&
        (is_digit(marked.at(p + 1)) ||
         std::string_view("CFMPR").find(marked[p + 1]) != std::string_view::npos) &&
        is_digit(marked.at(p + 2)) && is_digit(marked.at(p + 3)) && is_digit(marked.at(p + 4))) {
      const std::size_t length = is_digit(marked.at(p + 5)) ? 6 : 5;
      const std::size_t last = marked.view().rfind(kLinkMark);
      const std::size_t new_last =
          last != std::string_view::npos && last >= p ? last + 2 : p + length + 1;
      if (new_last <= kLastMarkPosition) {
        topic.AddLinkTarget(marked.Slice(p, length), m / 2);
        marked.Insert(p + length, kLinkMark);
        marked.Insert(p, kLinkMark);
        p += length + 1;
        continue;
      }
    }
    if (p > 0) {
      const unsigned char before = UpperChar(marked.at(p - 1));
      if (is_digit(before) || (before >= 'A' && before <= 'Z')) continue;
    }
    for (const ReferenceRow& row : ReferenceGroup(UpperChar(marked.at(p))).Rows) {
      if (row.Skip) {
        if (SkipPhrase(marked.view(), p, row.Pattern, mark)) break;
        continue;
      }
      BuildKeyTemplate(row.Key, entry, key);
      if (MatchReference(marked, p, row.Pattern, key, topic, m / 2, mark)) break;
    }
  }
  topic.AddLine(Text255(" ") + marked.view());
}

// Marks `line` both ways and expects the same stored line, keys, console text and log. The
// topic starts with `prior` keys (one per mark the line brings, whether paired or not).
void ExpectMarkedAsStraightforwardly(const std::string& line, const EntryContext& entry,
                                     std::size_t prior) {
  MarkFixture fast;
  MarkFixture reference;
  TopicBody fast_topic;
  TopicBody reference_topic;
  for (std::size_t k = 0; k < prior; ++k) {
    fast_topic.AddLinkTarget(Text255("=" + std::to_string(k)), 0);
    reference_topic.AddLinkTarget(Text255("=" + std::to_string(k)), 0);
  }
  AddMarkedLine(Text255(line), fast_topic, entry, fast.mark);
  MarkStraightforwardly(Text255(line), reference_topic, entry, reference.mark);
  ASSERT_EQ(fast_topic.Lines[0].str(), reference_topic.Lines[0].str()) << line;
  ASSERT_EQ(KeysOf(fast_topic), KeysOf(reference_topic)) << line;
  ASSERT_EQ(fast.console.text(), reference.console.text()) << line;
  ASSERT_EQ(fast.LogText(), reference.LogText()) << line;

  // The same line after a space in a buffer that can be read on beyond it.
  const std::string cut = Text255(line).str();
  std::string spaced = " " + cut + std::string(line_scan::kReadPast, 'A');
  MarkFixture from_spaced;
  TopicBody spaced_topic;
  for (std::size_t k = 0; k < prior; ++k) {
    spaced_topic.AddLinkTarget(Text255("=" + std::to_string(k)), 0);
  }
  AddMarkedSpacedLine(std::string_view(spaced).substr(1, cut.size()), spaced_topic, entry,
                      from_spaced.mark);
  ASSERT_EQ(spaced_topic.Lines[0].str(), reference_topic.Lines[0].str()) << line;
  ASSERT_EQ(KeysOf(spaced_topic), KeysOf(reference_topic)) << line;
  ASSERT_EQ(from_spaced.console.text(), reference.console.text()) << line;
  ASSERT_EQ(from_spaced.LogText(), reference.LogText()) << line;
}

const EntryContext kEntries[] = {
    kExec,
    kNoEntry,
    {"2F", "----", "!"},
    {"10", "4F--", "V"},
    // Slot bytes in the context: templates gain slots the table's own check does not see.
    {"\x03\x03", "\x04\x04\x03\x05", "\x05"},
    {"", "\x03", ""},
    // A context so long that the templates are cut and lose slots.
    {std::string(245, '9'), "4B00", "D"},
};

TEST(AddMarkedLine, MarksAsTheStraightforwardScanForRandomLines) {
  // The pieces lines are made of, separated by "|": parts of references, words, separators
  // and a few bytes outside the printable range.
  std::vector<std::string> pieces;
  const std::string_view all =
      "INT |int |INT|21|2F|4B00|0001|01|10|13|XX|xx|h|H|x|X|L|l|/|-|=|:|?|\"| |  |,|(|)|"
      "AX|ah|AL|Ah|A|BX|dl|CX|cx|SI|vx|sf|CX=CX-1|CMOS|cmos |CMOS 8086/88|CALL |@|MEM |MSR |"
      "PORT |PORT ACCESS|#|#0|#P|#012|#0123|#01234|F000|FFF0|4202|2000|81|0|word|see|Bit|Ins|"
      "i|A|m|p|s|v|c|e|g|\x80|\xA0|\xE9|\x03|\x04|\x1A";
  for (std::size_t from = 0; from <= all.size();) {
    const std::size_t bar = std::min(all.find('|', from), all.size());
    pieces.emplace_back(all.substr(from, bar - from));
    from = bar + 1;
  }
  pieces.emplace_back(1, '\0');
  // Every other line is marked in a settled copy of its entry: the marking is the same.
  std::vector<EntryContext> settled(std::begin(kEntries), std::end(kEntries));
  for (EntryContext& entry : settled) SettleEntry(entry);
  std::mt19937 random(19790413);
  for (int round = 0; round < 30000; ++round) {
    std::string line;
    const std::size_t target = random() % 4 == 0 ? 200 + random() % 100 : random() % 80;
    std::size_t marks = 0;
    while (line.size() < target) {
      if (random() % 12 == 0) {
        // A link of the caller's, placed where its marks fit the stored line.
        const std::string& text = pieces[random() % pieces.size()];
        if (line.size() + text.size() + 2 <= Text255::kMax - 1) {
          line += kLinkMark + text + kLinkMark;
          marks += 2;
          continue;
        }
      }
      if (random() % 40 == 0) {
        line += static_cast<char>(random() % 256);  // any byte, a stray mark among them
        marks += line.back() == kLinkMark;
        continue;
      }
      line += pieces[random() % pieces.size()];
    }
    const std::size_t e = random() % std::size(kEntries);
    ExpectMarkedAsStraightforwardly(line, round % 2 == 0 ? kEntries[e] : settled[e], marks);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Long lines whose only work, if any, lies beyond the first blocks of 64 characters, or
// right at a block's edge: the marking from the reader's buffer sees all of it.
TEST(AddMarkedLine, LongLinesWithWorkOnlyInLaterBlocks) {
  EntryContext entry = kExec;
  SettleEntry(entry);
  const std::string quiet(70, '.');
  for (const std::string& line :
       {quiet, std::string(300, '-'), quiet + std::string(62, ' ') + "see #0123",
        std::string(62, '.') + "AX=1234h" + quiet, std::string(63, ' ') + "INT 21" + quiet,
        std::string(200, '.') + kLinkMark + "word" + kLinkMark + quiet,
        std::string(250, '.') + "AX=1234h"}) {
    ExpectMarkedAsStraightforwardly(line, entry, line.find(kLinkMark) != std::string::npos ? 2 : 0);
  }
}

// A context so long that the templates are cut and lack slots: every row tried reports its
// pattern error (1), rows 24 and 25 too, although their patterns fail further on; and a row
// whose marks would not fit reports it before that is found.
TEST(AddMarkedLine, RowsWhoseCutTemplatesLackASlotReportIt) {
  const EntryContext long_entry{std::string(252, '9'), "4B00", "D"};
  EntryContext settled = long_entry;
  SettleEntry(settled);
  for (const EntryContext& entry : {long_entry, settled}) {
    for (const std::string& line : {std::string("AX=1234h"), std::string(247, '.') + "AX=1234h"}) {
      ExpectMarkedAsStraightforwardly(line, entry, 0);
      MarkFixture f;
      TopicBody topic;
      AddMarkedLine(Text255(line), topic, entry, f.mark);
      const std::string& console = f.console.text();
      std::size_t reports = 0;
      for (std::size_t at = console.find("error in keyword pattern (1) "); at != std::string::npos;
           at = console.find("error in keyword pattern (1) ", at + 1)) {
        ++reports;
      }
      EXPECT_EQ(reports, 3u) << line;
    }
  }
}

// The lines of a real list release, when one is at hand: every 5th line of every file, each
// in the context of its entry as far as the separator lines give it.
TEST(AddMarkedLine, MarksAsTheStraightforwardScanForListLines) {
  const char* dir = std::getenv("WRENBIC_LISTS_DIR");
  const std::filesystem::path folder =
      (dir != nullptr && *dir != '\0' ? std::filesystem::path(dir)
                                      : testing::SourceDir() / ".." / "shared" / "lists") /
      "release-61";
  std::error_code error_code;
  if (!std::filesystem::is_directory(folder, error_code)) GTEST_SKIP() << "no " << folder;
  DiskFileSystem fs;
  std::size_t lines = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    int error = 0;
    std::unique_ptr<InputFile> input = fs.OpenInput(file.path().string(), &error);
    ASSERT_NE(input, nullptr) << file.path();
    LineReader reader(std::move(input));
    EntryContext entry;
    Text255 text;
    for (std::size_t n = 0; reader.ReadLine(&text); ++n) {
      if (text.view().substr(0, 8) == "--------") {
        const char category = static_cast<char>(text.at(8));
        entry.EntryCategory = category == '-' ? Text255() : Text255(std::string(1, category));
        entry.EntryInt = text.Slice(10, 2);
        entry.EntryAx = text.Slice(12, 4);
        SettleEntry(entry);  // as the list reader does
      }
      if (n % 5 != 0) continue;
      ExpectMarkedAsStraightforwardly(text.str(), entry, 0);
      if (::testing::Test::HasFatalFailure()) return;
      ++lines;
    }
    reader.Close(&error);
  }
  EXPECT_GT(lines, 10000u);
}

}  // namespace
}  // namespace wrenbic
