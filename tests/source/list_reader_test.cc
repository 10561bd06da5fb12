#include "source/list_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/reader_fixture.h"
#include "source/strip_link_marks.h"
#include "support/failing_file_system.h"

namespace wrenbic {
namespace {

using testing::ListText;
using testing::ReaderFixture;
using testing::Sep;

using Texts = std::vector<std::string>;

TEST(ProcessFileTest, MissingFileGivesFalseAndDoesNothing) {
  ReaderFixture fx;
  EXPECT_FALSE(ProcessFile(fx.stores, "ports.lst", Text255()));
  EXPECT_FALSE(ProcessFile(fx.stores, "glossary.lst", "Glossary"));
  EXPECT_EQ(fx.console.text(), "");
  EXPECT_EQ(fx.directory.count(), 0u);
}

TEST(ProcessFileTest, FileWithoutSeparatorGivesNoTopic) {
  ReaderFixture fx;
  EXPECT_TRUE(fx.Process("biblio.lst", ListText({"just text", "", "more text"})));
  EXPECT_TRUE(fx.Process("overview.lst", ""));
  EXPECT_EQ(fx.directory.count(), 0u);
}

TEST(ProcessFileTest, OpensUpperCaseFileNameButKeepsTheGivenName) {
  ReaderFixture fx;
  fx.files.Add("PORTS.LST", ListText({Sep("--P0060"), "PORT 0060 - KEYBOARD"}));
  ASSERT_TRUE(ProcessFile(fx.stores, "ports.lst", Text255()));
  EXPECT_EQ(fx.console.text().substr(0, 21), "processing ports.lst ");
  EXPECT_EQ(fx.Title("P0060"), "P0060 - KEYBOARD");
  // Routed by the name as given.
  EXPECT_EQ(fx.topics.Categories.PortsTopic.Body->Lines.size(), 1u);
}

TEST(ProcessFileTest, SeparatorsCutTopicsAndAreNotStored) {
  ReaderFixture fx;
  const std::string fourteen(14, '-');
  const std::string fifteen(15, '-');
  ASSERT_TRUE(fx.Process(
      "biblio.lst",
      ListText({"dropped before the first separator", Sep("!---FLAGS"), "first", fourteen, "",
                fifteen, "after fifteen", "- note ---------- on the line", "last"})));
  EXPECT_EQ(fx.Names(), (Texts{"biblio.lst", "FLAGS", "on t"}));
  // Fourteen dashes are a body line; an empty line is stored as a single space.
  EXPECT_EQ(fx.Lines("FLAGS"), (Texts{" first", " " + fourteen, " "}));
  // Fifteen dashes fit no separator form: warned about, keyed by the file name.
  EXPECT_EQ(fx.Lines("biblio.lst"), (Texts{" after fifteen"}));
  // A dash line that is no well-formed separator still starts a topic, keyed by its text.
  EXPECT_EQ(fx.Lines("on t"), (Texts{" last"}));
  const std::string& out = fx.console.text();
  EXPECT_NE(out.find("header error: " + fifteen + "\n"), std::string::npos);
  EXPECT_NE(out.find("header error: - note ---------- on the line\n"), std::string::npos);
}

TEST(ProcessFileTest, ProcessingAndProgressLines) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process("biblio.lst", ListText({Sep("!---FLAGS"), "a", Sep("!---flags"), "b",
                                                 Sep("!---" + std::string(40, 'K'))})));
  const std::string expected = "processing biblio.lst" + std::string(38, ' ') + "\n" +
                               std::string(26, ' ') + "FLAGS mem -  1234567\r" +
                               std::string(23, ' ') + "flags_01 mem -  1234567\r" +
                               std::string(40, 'K') + " mem -  1234567\r";
  EXPECT_EQ(fx.console.text(), expected);
  EXPECT_EQ(fx.Title("flags_01"), "flags_01 b");
}

TEST(ProcessFileTest, SectionSeparatorDropsLinesUpToTheNextSeparator) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process(
      "interrup.a", ListText({Sep("!---FLAGS"), "kept", Sep("!---Section"), "dropped",
                              "INT 21 - dropped too", Sep("D-214202"), "INT 21 - DOS - SEEK"})));
  EXPECT_EQ(fx.Names(), (Texts{"214202D", "FLAGS"}));
  EXPECT_EQ(fx.Lines("FLAGS"), (Texts{" kept"}));
  EXPECT_EQ(fx.topics.InterruptTopics[0x21].Body->Lines.size(), 1u);
  EXPECT_FALSE(fx.used_names.Contains("SECTION"));
}

TEST(ProcessFileTest, FixedTitleMakesTheWholeFileOneTopic) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process("glossary.lst",
                         ListText({"Glossary text", Sep("!---FLAGS"), std::string(15, '-')}),
                         "Glossary of The Interrupt List"));
  EXPECT_EQ(fx.Names(), (Texts{"Glossary of The Interrupt List"}));
  EXPECT_EQ(fx.Lines("Glossary of The Interrupt List"),
            (Texts{" Glossary text", " " + Sep("!---FLAGS"), " " + std::string(15, '-')}));
  EXPECT_EQ(fx.Title("Glossary of The Interrupt List"),
            "Glossary of The Interrupt List Glossary text");
  // No progress line, no header warning.
  EXPECT_EQ(fx.console.text(), "processing glossary.lst" + std::string(38, ' ') + "\n");
}

TEST(ProcessFileTest, EmptyFixedTitleFileStillGivesOneTopicTitledByItsUniqueName) {
  ReaderFixture fx;
  ASSERT_TRUE(fx.Process("86bugs.lst", "", "Tables"));  // the name is taken: Tables_01
  EXPECT_EQ(fx.Names(), (Texts{"Tables_01"}));
  EXPECT_TRUE(fx.Lines("Tables_01").empty());
  EXPECT_EQ(fx.Title("Tables_01"), "Tables_01");
}

TEST(ProcessFileTest, ReadAndCloseFailuresEndTheFileQuietly) {
  ReaderFixture fx;
  fx.files.Add("tellmark.txt", ListText({"text"}));
  testing::FailingFileSystem failing(fx.files);
  failing.fail_read.insert("tellmark.txt");
  failing.fail_close.insert("tellmark.txt");
  ListStores stores{failing, fx.memory, fx.used_names, fx.swap, fx.directory, fx.mark, fx.topics};
  EXPECT_TRUE(ProcessFile(stores, "tellmark.txt", "Tellmark"));
  EXPECT_TRUE(fx.Lines("Tellmark").empty());
  EXPECT_EQ(fx.console.text(), "processing tellmark.txt" + std::string(38, ' ') + "\n");
}

// Title forms: the line that titles a topic, and the title it gives.
TEST(ProcessFileTest, TitleForms) {
  struct Case {
    std::string file;
    std::string separator;
    std::vector<std::string> lines;
    std::string title;
  } cases[] = {
      {"interrup.a", Sep("D-214202"), {"INT 21 - DOS 2+ - LSEEK"}, "214202D - DOS 2+ - LSEEK"},
      {"INTERRUP.B", Sep("D-214202"), {"int 2f\tX"}, "214202D  X"},
      // INT lines count only in files of the interrupt list.
      {"biblio.lst", Sep("!---X"), {"INT 21 - foo"}, "X INT 21 - foo"},
      {"interrup.a", Sep("!---X"), {"INT 2G - no"}, "X INT 2G - no"},
      {"cmos.lst", Sep("--R00"), {"CMOS 00h - RTC seconds"}, "R00 - RTC seconds"},
      {"cmos.lst", Sep("--R1011"), {"CMOS 10h-11h - pair"}, "R1011 - pair"},
      {"cmos.lst", Sep("--R10"), {"CMOS 10h-1xh - odd"}, "R10-1xh - odd"},
      {"farcall.lst", Sep("--@F000FFF0"), {"CALL F000h:FFF0h - reset"}, "@F000FFF0 - reset"},
      {"farcall.lst",
       Sep("--@F000FFF0"),
       {"CALL F000h:FFFGh - no"},
       "@F000FFF0 CALL F000h:FFFGh - no"},
      {"memory.lst", Sep("--M00400017"), {"MEM 0040h:0017h - flags"}, "M00400017 - flags"},
      {"memory.lst", Sep("--M000F0000"), {"MEM 000F0000h - BIOS"}, "M000F0000 - BIOS"},
      {"memory.lst", Sep("--M00400000"), {"MEM xxxxh:xxxxh - any"}, "M00400000 - any"},
      {"msr.lst", Sep("--S00000010"), {"MSR 00000010h - TSC"}, "S00000010 - TSC"},
      {"opcodes.lst",
       "------------AAA" + std::string(40, '-'),
       {"OPCODE AAA   - ASCII adjust"},
       "AAA   - ASCII adjust"},
      // The word must occur in the topic's key; with nothing behind "OPCODE " nothing matches.
      {"opcodes.lst",
       "------------AAA" + std::string(40, '-'),
       {"OPCODE AAD - x"},
       "AAA OPCODE AAD - x"},
      {"opcodes.lst", "------------AAA" + std::string(40, '-'), {"OPCODE "}, "AAA OPCODE "},
      // Without a space behind it the word runs to the end of the line and the title text is
      // empty, so the line itself then titles the topic as any first line would; it is never
      // cut to a shorter word that the key happens to hold ("AA" in AAD).
      {"opcodes.lst",
       "------------AAM" + std::string(40, '-'),
       {"first text", "OPCODE AAM"},
       "AAM OPCODE AAM"},
      {"opcodes.lst",
       "------------AAD" + std::string(40, '-'),
       {"first text", "OPCODE AAM"},
       "AAD first text"},
      {"opcodes.lst", "------------AAM" + std::string(40, '-'), {"OPCODE AAM"}, "AAM OPCODE AAM"},
      {"ports.lst", Sep("--P0060"), {"PORT 0060 - KEYBOARD"}, "P0060 - KEYBOARD"},
      {"ports.lst", Sep("--P03BC03BF"), {"PORT 03BC-03BF - LPT"}, "P03BC03BF - LPT"},
      {"ports.lst", Sep("--P01700177"), {"PORT 0170-017? - IDE"}, "P01700177 - IDE"},
      {"ports.lst", Sep("--P0170"), {"PORT 0170-01X7 - odd"}, "P0170-01X7 - odd"},
      // The first line with text titles the topic, unless a title form matches later.
      {"cmos.lst", Sep("--R00"), {"", "first text", "CMOS 00h - later"}, "R00 - later"},
      {"interrup.a", Sep("D-2110"), {"INT 21 - first", "CMOS 00h - second"}, "2110D - second"},
      {"cmos.lst", Sep("--R00"), {"", "first text", "second text"}, "R00 first text"},
      // No line with text: the bare name.
      {"cmos.lst", Sep("--R00"), {"", ""}, "R00"},
  };
  for (const Case& c : cases) {
    ReaderFixture fx;
    std::string text = c.separator + "\r\n";
    for (const std::string& line : c.lines) text += line + "\r\n";
    ASSERT_TRUE(fx.Process(c.file, text)) << c.file;
    ASSERT_EQ(fx.directory.count(), 1u) << c.lines[0];
    EXPECT_EQ(fx.directory.at(0).Body->Title.str(), c.title) << c.lines[0];
  }
}

TEST(StripLinkMarksTest, RemovesOnlyLinkMarks) {
  EXPECT_EQ(StripLinkMarks("\x02"
                           "214202D\x02 - \x03X\x04\x02")
                .str(),
            "214202D - \x03X\x04");
  EXPECT_EQ(StripLinkMarks("").str(), "");
}

}  // namespace
}  // namespace wrenbic
