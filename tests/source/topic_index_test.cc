/*
 * Feeds small list files through ReaderFixture and checks what reading them adds around the
 * topics: index lines in the category, interrupt and keyword topics, and tables cut out of the
 * entries that hold them. TableMarkerNumber, TakeCaption and LinkedName are also called directly,
 * since the table and index lines rest on their results. A line's link marks come in pairs, and a
 * body's targets are kept apart from the text in the order of those pairs, so text and targets are
 * checked side by side. Index topics are read straight from fx.topics, while Lines and Subtitle
 * swap a registered body in first.
 */
#include "source/topic_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "source/reader_fixture.h"
#include "source/table_marker.h"
#include "source/table_topic.h"
#include "text/upper_case.h"

namespace wrenbic {
namespace {

using testing::CountMarks;
using testing::LinesOf;
using testing::Linked;
using testing::ListText;
using testing::ReaderFixture;
using testing::Sep;
using testing::TargetsOf;
using Texts = std::vector<std::string>;

// Each case reads one topic into a fresh fixture and then looks at the eight category topics the
// fixture fills, so a topic listed in a second category fails just as one absent from its own
// does.
TEST(CategoryRoutingTest, FileNameChoosesTheCategory) {
  struct Case {
    const char* file;
    std::string separator;
    const char* fixed_title;
    // A pointer to member names the category without an object, because the CategoryTopics it is
    // applied to belongs to a fixture that is made anew for each case.
    NamedTopic CategoryTopics::*category;  // null: listed in no category
  } cases[] = {
      // The file decides, whatever the key.
      {"cmos.lst", Sep("D-214202"), "", &CategoryTopics::CmosTopic},
      {"CMOS.LST", Sep("--R00"), "", &CategoryTopics::CmosTopic},
      {"farcall.lst", Sep("--@F000FFF0"), "", &CategoryTopics::FarCallsTopic},
      {"memory.lst", Sep("--M00400017"), "", &CategoryTopics::MemoryTopic},
      {"msr.lst", Sep("--S00000010"), "", &CategoryTopics::MsrTopic},
      {"opcodes.lst", std::string(52, '-'), "", &CategoryTopics::OpcodesTopic},
      {"ports.lst", Sep("--P0060"), "", &CategoryTopics::PortsTopic},
      {"biblio.lst", Sep("!---FLAGS"), "", &CategoryTopics::MiscTopic},
      // Keys beginning with two hex digits: interrupt entries, and words such as ABOUT.
      {"biblio.lst", Sep("!---ABOUT"), "", nullptr},
      {"interrup.a", Sep("D-214202"), "", nullptr},
      // A file with a fixed title is never a Misc entry.
      {"glossary.lst", "", "Glossary", nullptr},
  };
  for (const Case& c : cases) {
    ReaderFixture fx;
    ASSERT_TRUE(fx.Process(c.file, ListText({c.separator, "Entry text"}), c.fixed_title));
    ASSERT_EQ(fx.directory.count(), 1u) << c.file;
    // Read back from the directory because the registered name can differ from the separator's
    // text: D-214202 becomes 214202D.
    const std::string name = fx.directory.at(0).Name.str();
    const CategoryTopics& all = fx.topics.Categories;
    for (auto member :
         {&CategoryTopics::MiscTopic, &CategoryTopics::TablesTopic, &CategoryTopics::CmosTopic,
          &CategoryTopics::FarCallsTopic, &CategoryTopics::MemoryTopic, &CategoryTopics::MsrTopic,
          &CategoryTopics::OpcodesTopic, &CategoryTopics::PortsTopic}) {
      const TopicBody& body = *(all.*member).Body;
      // A null category equals none of the listed members, so those cases take the else branch
      // throughout and demand that each category stay empty.
      if (member == c.category) {
        EXPECT_EQ(LinesOf(body), (Texts{" " + Linked(name) + " Entry text"})) << c.file;
        EXPECT_EQ(TargetsOf(body), (Texts{name})) << c.file;
      } else {
        EXPECT_TRUE(body.Lines.empty()) << c.file << " " << (all.*member).Name.str();
      }
    }
  }
}

// The file name routes every topic of the file; where it routes none, each topic's own key
// decides, one file after the other.
TEST(CategoryIndexTest, EveryTopicOfAFileIsRoutedAndKeysDecideWhereTheNameDoesNot) {
  ReaderFixture fx;
  // Read first so that a category carried over to the next file would show: FLAGS and NOTES would
  // then turn up among the memory targets.
  ASSERT_TRUE(fx.Process("memory.lst",
                         ListText({Sep("--M00400017"), "first", Sep("--M00400049"), "second"})));
  // F is a hex digit but L is not, so FLAGS goes to Misc; A and B both are, which keeps ABOUT out
  // although it stands between two topics that get in.
  ASSERT_TRUE(fx.Process("biblio.lst", ListText({Sep("!---FLAGS"), "flags", Sep("!---ABOUT"),
                                                 "about", Sep("!---NOTES"), "notes"})));
  const CategoryTopics& all = fx.topics.Categories;
  EXPECT_EQ(TargetsOf(*all.MemoryTopic.Body), (Texts{"M00400017", "M00400049"}));
  EXPECT_EQ(TargetsOf(*all.MiscTopic.Body), (Texts{"FLAGS", "NOTES"}));
}

// The number in the line picks the interrupt topic, not the one in the key: "INT 2F - second
// title" lists 2110D under 2Fh although its key says 21h. Each INT line also retitles the topic,
// so the last one gives the final title, while the index line under 21h keeps the first.
TEST(InterruptIndexTest, EveryIntLineListsTheTopicInItsInterrupt) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process("interrup.a", ListText({Sep("D-2110"), "INT 21 - first title",
                                                 "see AL=01h", "INT 2F - second title"})));
  const TopicBody& int21 = *fx.topics.InterruptTopics[0x21].Body;
  const TopicBody& int2f = *fx.topics.InterruptTopics[0x2F].Body;
  EXPECT_EQ(LinesOf(int21), (Texts{" " + Linked("2110D") + " - first title"}));
  EXPECT_EQ(TargetsOf(int21), (Texts{"2110D"}));
  EXPECT_EQ(LinesOf(int2f), (Texts{" " + Linked("2110D") + " - second title"}));
  EXPECT_EQ(TargetsOf(int2f), (Texts{"2110D"}));
  EXPECT_EQ(fx.Title("2110D"), "2110D - second title");
  // Body lines are marked in the context of their entry: interrupt 21h, AH=10h, category D.
  EXPECT_EQ(fx.Targets("2110D"), (Texts{"INT 21", "211001D", "INT 2F"}));
}

TEST(KeywordIndexTest, OneLinePerTopicWhileTheTitleLineIsStoredUnchanged) {
  ReaderFixture fx({"mouse", "dos", "DOS"});  // the third is named DOS_01
  // In A1 the word DOS stands in the third line alone, yet the index line it causes shows the
  // topic's title, "Mouse driver", and not the text where the word was found.
  ASSERT_TRUE(
      fx.Process("biblio.lst",
                 ListText({Sep("!---A1"), "Mouse driver", "the mouse moves",
                           "MOUSE buttons, DOS call", Sep("!---B1"), "more on mice: mouse",
                           Sep("!---C1"), "mouse, see INT 33h", "mouse again", "and the mouse"})));
  const TopicBody& mouse = *fx.topics.KeywordTopics[0].Body;
  // C1's title line gains a link when stored, so each of its lines lists it again.
  const std::string c1 = " " + Linked("C1") + " mouse, see " + Linked("INT 33h");
  EXPECT_EQ(LinesOf(mouse), (Texts{" " + Linked("A1") + " Mouse driver",
                                   " " + Linked("B1") + " more on mice: mouse", c1, c1, c1}));
  // C1's index line holds two pairs of marks, so each of its three copies brings two targets,
  // after the single ones of A1 and B1. The marks enclose "INT 33h" while the target is "INT 33":
  // shown text and target need not be equal.
  EXPECT_EQ(TargetsOf(mouse), (Texts{"A1", "B1", "C1", "INT 33", "C1", "INT 33", "C1", "INT 33"}));
  // Keywords compare without letter case, by the name as stored (suffix included).
  EXPECT_EQ(LinesOf(*fx.topics.KeywordTopics[1].Body),
            (Texts{" " + Linked("A1") + " Mouse driver"}));
  EXPECT_EQ(fx.topics.KeywordTopics[2].Name.str(), "DOS_01");
  EXPECT_TRUE(fx.topics.KeywordTopics[2].Body->Lines.empty());
}

// The number begins one character behind the first TABLE: a digit or one of C, F, M, P, R, then
// three digits, and a fifth character if that is a digit too. In "(Table 0123)" TABLE is at 1 and
// the number at 7; in "Tables 0123" the place checked holds the space, so there is no marker.
TEST(TableMarkerTest, NumberAfterTheFirstTable) {
  struct Case {
    const char* line;
    const char* number;  // null: no marker
  } cases[] = {
      {"Offset  Size    Description     (Table 0123)", "0123"},
      {"Table 0123 at the start", "0123"},
      {"(table 0456)", "0456"},    // "TABLE" is found in any letter case
      {"(Table:0789)", "0789"},    // the character after TABLE is not looked at
      {"(Table C0012)", "C0012"},  // a letter and four digits: five characters
      {"(Table P0001)", "P0001"},
      {"(Table 01680)", "01680"},
      {"(Table M001)", "M001"},
      {"(Table 0123", "0123"},     // ends right after the number
      {"(Table 012)", nullptr},    // too short
      {"(Table c0012)", nullptr},  // the letter must be upper case
      {"(Table X012)", nullptr},
      {"(Table 012A)", nullptr},
      {"Tables 0123", nullptr},                       // one character between TABLE and the number
      {"see the table below (Table 0123)", nullptr},  // only the first TABLE counts
      {"no marker here", nullptr},
  };
  for (const Case& c : cases) {
    const Text255 line(c.line);
    const std::optional<Text255> number = TableMarkerNumber(line);
    if (c.number == nullptr) {
      EXPECT_FALSE(number.has_value()) << c.line;
    } else {
      // Must be an ASSERT: the next check dereferences number, which is undefined for an empty
      // optional.
      ASSERT_TRUE(number.has_value()) << c.line;
      EXPECT_EQ(number->str(), c.number) << c.line;
    }
  }
}

// Wherever TABLE stands in a line of any length, in any letter case, with look-alikes before
// it, the marker test finds the first one as the upper-case line would show it.
TEST(TableMarkerTest, FirstTableFoundAtAnyPosition) {
  const std::string pieces[] = {
      "t", "T",    "ta",    "TA",         "tab",           "Tabl",        "x",
      " ", "0123", "table", "TABLE 0123", "(Table 01680)", "tAbLe P0001", "\xA0"};
  // The seed is fixed and std::mt19937 is fully specified, so a failing line comes back on each
  // run.
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    // The limit is drawn again before each piece, so lengths vary from empty upward and growth
    // surely ends at 255. The last piece can overshoot (254 plus 13 characters), which is why the
    // expectation is worked out from line and not from text.
    std::string text;
    while (text.size() < random() % 256) text += pieces[random() % std::size(pieces)];
    const Text255 line(text);
    // The plain way: the first TABLE of the upper-case line, then the number after it.
    std::optional<std::string> expected;
    const std::string upper = UpperCopy(line.view());
    // The position is found in upper but used on line, which holds only while UpperCopy keeps one
    // character for one. The number itself is read from line so that a lower-case c stays refused.
    const std::size_t p = upper.find("TABLE");
    const auto digit = [&](std::size_t k) {
      return k < line.size() && line[k] >= '0' && line[k] <= '9';
    };
    // The length test comes first because line[p + 6] is read without a check of its own. With
    // "TABLE 0123" p is 0 and the size 10, so it just passes; digit(10) is then past the end,
    // gives false, and four characters are taken.
    if (p != std::string::npos && p + 10 <= line.size() &&
        (digit(p + 6) || std::string_view("CFMPR").find(line[p + 6]) != std::string::npos) &&
        digit(p + 7) && digit(p + 8) && digit(p + 9)) {
      expected = line.str().substr(p + 6, digit(p + 10) ? 5 : 4);
    }
    const std::optional<Text255> number = TableMarkerNumber(line);
    ASSERT_EQ(number.has_value(), expected.has_value()) << text;
    if (number) {
      EXPECT_EQ(number->str(), *expected) << text;
    }
  }
}

TEST(TakeCaptionTest, RemovesMarksPairByPairWithTheirTargets) {
  StringConsole console;
  TopicBody body;
  // Belongs to no mark in the line below. That line has two pairs, so two targets go, and they
  // must be the latest ones, a and b.
  body.AddLinkTarget("earlier", 0);
  body.AddLinkTarget("a", 0);
  body.AddLinkTarget("b", 0);
  body.AddLine(" first " + Linked("A") + " and " + Linked("B"));
  EXPECT_EQ(TakeCaption(body, console).str(), " first A and B");
  EXPECT_TRUE(body.Lines.empty());
  EXPECT_EQ(TargetsOf(body), (Texts{"earlier"}));
  EXPECT_EQ(console.text(), "");

  // An unpaired mark: reported, and it costs one target like a pair.
  body.AddLine(" odd \x02mark");
  EXPECT_EQ(TakeCaption(body, console).str(), " odd mark");
  EXPECT_EQ(console.text(), "error 5\n");
  EXPECT_TRUE(body.LinkTargets.empty());
}

// A blank last line is no caption and stays in the body. The single space matters most, since that
// is how an empty line of a list file is stored.
TEST(TakeCaptionTest, NoCaptionFromAMissingEmptyOrBlankLine) {
  StringConsole console;
  TopicBody body;
  EXPECT_EQ(TakeCaption(body, console).str(), "");
  for (const char* last : {"", " "}) {
    body.AddLine(last);
    EXPECT_EQ(TakeCaption(body, console).str(), "");
    EXPECT_EQ(body.Lines.size(), 1u);
    // Leaves the next round with one line again, as the size check expects.
    body.Lines.clear();
  }
}

// The table runs from its marker to the next separator, so "end note" belongs to #0123 and not to
// FLAGS, which keeps just the link line in place of its caption.
TEST(TableTopicTest, CaptionMarkerAndTheLinesAfterTheTable) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process(
      "biblio.lst",
      ListText({Sep("!---FLAGS"), "Flag bits", "Values of the flags:", "(Table 0123)",
                "bit 0   carry", "bit 1   reserved", "end note", Sep("!---NEXT"), "next text"})));
  EXPECT_EQ(fx.Names(), (Texts{"#0123", "FLAGS", "NEXT"}));
  // The caption moves to the table; the entry gets a line that links to the table.
  EXPECT_EQ(fx.Lines("FLAGS"),
            (Texts{" Flag bits", " " + Linked("#0123") + " Values of the flags:"}));
  EXPECT_EQ(fx.Targets("FLAGS"), (Texts{"#0123"}));
  // The caption has two leading spaces: it was stored in the entry with one, is taken out together
  // with it, and gets another when stored in the table. The title keeps the first of them.
  EXPECT_EQ(fx.Lines("#0123"), (Texts{"  Values of the flags:", " (Table 0123)", " bit 0   carry",
                                      " bit 1   reserved", " end note"}));
  EXPECT_EQ(fx.Title("#0123"), " Values of the flags:");
  // The subtitle leads back to the entry, and its link is the one that puts FLAGS among the
  // table's targets.
  EXPECT_EQ(fx.Subtitle("#0123"), Linked("FLAGS") + " Flag bits");
  EXPECT_EQ(fx.Targets("#0123"), (Texts{"FLAGS"}));
  EXPECT_EQ(fx.Lines("NEXT"), (Texts{" next text"}));

  const TopicBody& tables = *fx.topics.Categories.TablesTopic.Body;
  EXPECT_EQ(LinesOf(tables),
            (Texts{" " + Linked("#0123") + " " + Linked("FLAGS") + " Values of the flags:"}));
  EXPECT_EQ(TargetsOf(tables), (Texts{"#0123", "FLAGS"}));
}

TEST(TableTopicTest, WithoutCaptionTheNextLineBecomesIt) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process("biblio.lst", ListText({Sep("!---FLAGS"), "Flag bits", "", "(Table 0123)",
                                                 "Caption after marker", "row", Sep("!---X"),
                                                 "(Table 0456)", "cap"})));
  EXPECT_EQ(fx.Lines("FLAGS"),
            (Texts{" Flag bits", " ", " " + Linked("#0123") + " Caption after marker"}));
  // A caption that follows the marker stays where it stood, so it has the one leading space of a
  // stored line and the title has none, unlike a caption taken from the entry.
  EXPECT_EQ(fx.Lines("#0123"), (Texts{" (Table 0123)", " Caption after marker", " row"}));
  EXPECT_EQ(fx.Title("#0123"), "Caption after marker");
  // A marker as a topic's first line: nothing to take, and the marker titles the topic.
  EXPECT_EQ(fx.Lines("X"), (Texts{" " + Linked("#0456") + " cap"}));
  EXPECT_EQ(fx.Title("#0456"), "cap");
  EXPECT_EQ(fx.Subtitle("#0456"), Linked("X") + " (Table 0456)");
  EXPECT_EQ(LinesOf(*fx.topics.Categories.TablesTopic.Body),
            (Texts{" " + Linked("#0123") + " " + Linked("FLAGS") + " Caption after marker",
                   " " + Linked("#0456") + " " + Linked("X") + " cap"}));
}

// When the second marker comes, "Second caption" is the last line of #0001, not of the entry, and
// is taken from there. The link line still goes to FLAGS, so the entry lists both tables and #0001
// ends at "row a".
TEST(TableTopicTest, SecondTableTakesItsCaptionFromTheFirst) {
  ReaderFixture fx;
  ASSERT_TRUE(
      fx.Process("biblio.lst", ListText({Sep("!---FLAGS"), "First caption", "(Table 0001)", "row a",
                                         "Second caption", "(Table 0002)", "row b"})));
  EXPECT_EQ(fx.Lines("FLAGS"), (Texts{" " + Linked("#0001") + " First caption",
                                      " " + Linked("#0002") + " Second caption"}));
  EXPECT_EQ(fx.Targets("FLAGS"), (Texts{"#0001", "#0002"}));
  EXPECT_EQ(fx.Lines("#0001"), (Texts{"  First caption", " (Table 0001)", " row a"}));
  EXPECT_EQ(fx.Lines("#0002"), (Texts{"  Second caption", " (Table 0002)", " row b"}));
  EXPECT_EQ(fx.Title("#0002"), " Second caption");
  EXPECT_EQ(fx.topics.Categories.TablesTopic.Body->Lines.size(), 2u);
}

// Taking the caption strips its link and drops the target; each line built from it then gets the
// link anew. The target therefore comes after those the new line or the subtitle puts first, as in
// #0123, FLAGS, #0456. No table 0456 is in the file, and the reference is linked all the same.
TEST(TableTopicTest, ACaptionLinkMovesWithTheCaption) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process("biblio.lst",
                         ListText({Sep("!---FLAGS"), "Bits, see #0456 too", "(Table 0123)"})));
  EXPECT_EQ(fx.Lines("FLAGS"),
            (Texts{" " + Linked("#0123") + " Bits, see " + Linked("#0456") + " too"}));
  EXPECT_EQ(fx.Targets("FLAGS"), (Texts{"#0123", "#0456"}));
  EXPECT_EQ(fx.Lines("#0123"), (Texts{"  Bits, see " + Linked("#0456") + " too", " (Table 0123)"}));
  EXPECT_EQ(fx.Targets("#0123"), (Texts{"FLAGS", "#0456"}));
  EXPECT_EQ(TargetsOf(*fx.topics.Categories.TablesTopic.Body), (Texts{"#0123", "FLAGS", "#0456"}));
}

TEST(TableTopicTest, FiveCharacterTableNumbers) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process(
      "interrup.a", ListText({Sep("D-2110"), "INT 21 - title",
                              "Format of block:", "Offset  Size    Description     (Table 01680)",
                              "00h BYTE", "Bitfields:", "(Table P0001)", "bit 0"})));
  // The directory is in name order, and '#' sorts before digits and letters, so tables precede the
  // entry they were cut from.
  EXPECT_EQ(fx.Names(), (Texts{"#01680", "#P0001", "2110D"}));
  EXPECT_EQ(fx.Lines("2110D"), (Texts{" " + Linked("INT 21") + " - title",
                                      " " + Linked("#01680") + " Format of block:",
                                      " " + Linked("#P0001") + " Bitfields:"}));
  EXPECT_EQ(fx.Targets("2110D"), (Texts{"INT 21", "#01680", "#P0001"}));
  EXPECT_EQ(fx.Lines("#P0001"), (Texts{"  Bitfields:", " (Table P0001)", " bit 0"}));
}

// The lines a table adds for a caption that fills a line are cut to 255 characters and
// keep the caption's start, whether the caption comes before the marker or after it.
TEST(TableTopicTest, LongCaptionsAreCutWithTheLinesTheyMake) {
  const std::string caption(250, 'c');
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process("biblio.lst", ListText({Sep("!---FLAGS"), caption, "(Table 0123)", "row",
                                                 Sep("!---X"), "(Table 0456)", caption})));
  // For FLAGS the entry line would be 1 + 7 + 1 + 250 = 259 characters and loses four; its line in
  // the tables index would be 267 and loses twelve. The titles, 251 and 250 long, fit whole.
  const auto cut = [](const std::string& line) { return line.substr(0, 255); };
  EXPECT_EQ(fx.Lines("FLAGS"), (Texts{cut(" " + Linked("#0123") + " " + caption)}));
  EXPECT_EQ(fx.Lines("X"), (Texts{cut(" " + Linked("#0456") + " " + caption)}));
  EXPECT_EQ(fx.Title("#0123"), " " + caption);
  EXPECT_EQ(fx.Title("#0456"), caption);
  EXPECT_EQ(LinesOf(*fx.topics.Categories.TablesTopic.Body),
            (Texts{cut(" " + Linked("#0123") + " " + Linked("FLAGS") + " " + caption),
                   cut(" " + Linked("#0456") + " " + Linked("X") + " " + caption)}));
}

// What may be shown is 255 less the lead and the two marks: 252 after a lead of 1, 243 after 10. A
// lead of 254 leaves less than nothing, which has to count as 0 and give two marks with no text
// between them.
TEST(LinkedNameTest, ShortensOnlyNamesWhoseClosingMarkWouldBeCutOff) {
  struct Case {
    std::size_t name_length;
    std::size_t lead;
    std::size_t visible;
  } cases[] = {
      {10, 1, 10},    {252, 1, 252},  {253, 1, 252}, {255, 1, 252},
      {243, 10, 243}, {246, 10, 243}, {5, 254, 0},
  };
  for (const Case& c : cases) {
    const std::string name(c.name_length, 'n');
    EXPECT_EQ(LinkedName(name, c.lead).str(), Linked(std::string(c.visible, 'n')))
        << c.name_length << " after " << c.lead;
  }
}

TEST(LinkedNameTest, LongNamesKeepTheirClosingMarksInEveryIndexLine) {
  const std::string name(255, 'N');  // a fixed title may be as long as a text can be
  ReaderFixture fx({"mouse"});
  // A fixed title turns separators into plain text, but a table marker still cuts its table out of
  // the topic.
  ASSERT_TRUE(fx.Process(
      "interrup.pri", ListText({"INT 33 - MOUSE - reset", "Mouse caption", "(Table 01680)", "row"}),
      name));
  const std::string shown(252, 'N');  // 252 + the marks + the leading space: 255
  // The subtitle further down shows the same text with its marks: 252 + 2 + 1 = 255. Without them
  // 253 characters remain, so of the title text only its first space is left.
  EXPECT_EQ(fx.Title(name), shown + " ");
  const Texts index_line = {" " + Linked(shown)};
  EXPECT_EQ(LinesOf(*fx.topics.InterruptTopics[0x33].Body), index_line);
  // Only the shown text is shortened. The target keeps all 255 characters, as the topic is
  // registered under the full name.
  EXPECT_EQ(TargetsOf(*fx.topics.InterruptTopics[0x33].Body), (Texts{name}));
  EXPECT_EQ(LinesOf(*fx.topics.KeywordTopics[0].Body), index_line);
  EXPECT_EQ(TargetsOf(*fx.topics.KeywordTopics[0].Body), (Texts{name}));
  EXPECT_EQ(fx.Subtitle("#01680"), Linked(shown) + " ");
  EXPECT_EQ(fx.Targets("#01680"), (Texts{name}));

  const TopicBody& tables = *fx.topics.Categories.TablesTopic.Body;
  ASSERT_EQ(tables.Lines.size(), 1u);
  // The table's link takes 1 + 8 + 1 = 10 characters, so 253 - 10 = 243 of the name can be shown.
  // The line is then exactly 255 long and the caption drops out entirely.
  EXPECT_EQ(tables.Lines[0].str(), " " + Linked("#01680") + " " + Linked(std::string(243, 'N')));
  EXPECT_EQ(TargetsOf(tables), (Texts{"#01680", name}));
  // Two whole pairs for two targets; a closing mark cut off at the end would leave three.
  EXPECT_EQ(CountMarks(tables.Lines[0].view()), 4u);
}

}  // namespace
}  // namespace wrenbic
