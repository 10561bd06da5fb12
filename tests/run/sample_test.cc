// Converts the repository's sample list (samples/list) as a whole and checks the document
// against what the sample's files say. The sample's MSR.LST is the one upper-case file name:
// the run asks for msr.lst and must find it ignoring letter case.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/conversion_run.h"
#include "support/document_check.h"
#include "support/list_census.h"
#include "support/list_folder.h"
#include "support/memory_file_system.h"

namespace wrenbic::testing {
namespace {

constexpr const char* kIndex = " INTERRUPT LIST INDEX ";

std::string Listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One conversion of the sample folder, shared by the tests of this file.
class SampleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new Run;
    run_->folder = SourceDir() / "samples" / "list";
    run_->loaded = LoadFolder(run_->folder, run_->fs);
    if (!run_->loaded) return;
    run_->census = TakeCensus(run_->fs);
    const ConversionOutput out = Convert(run_->fs);
    run_->exit_code = out.code;
    run_->console = out.console;
    if (run_->fs.Exists("intwin.rtf")) run_->check = CheckDocument(out.document);
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(run_->loaded) << "no sample list at " << run_->folder;
    ASSERT_EQ(run_->exit_code, 0) << run_->console;
    ASSERT_TRUE(run_->fs.Exists("intwin.rtf"));
  }

  const DocumentCheck& check() const { return run_->check; }

  const DocumentTopic& Topic(const std::string& name) const {
    const DocumentTopic* topic = check().Find(name);
    if (topic == nullptr) {
      ADD_FAILURE() << "no topic named \"" << name << "\"";
      static const DocumentTopic kNone;
      return kNone;
    }
    return *topic;
  }

  // The name of the topic that a jump leads to.
  std::string TargetName(const DocumentJump& jump) const {
    const DocumentTopic* target = check().TargetOf(jump);
    return target == nullptr ? "(no topic " + std::to_string(jump.target) + ")" : target->name;
  }

  // The visible texts of a topic's jumps, in order.
  static std::vector<std::string> Hotspots(const DocumentTopic& topic) {
    std::vector<std::string> out;
    for (const DocumentJump& jump : topic.jumps) out.push_back(VisibleText(jump.hotspot));
    return out;
  }

  // The topic names that a topic's jumps lead to, without repeats.
  std::set<std::string> Targets(const DocumentTopic& topic) const {
    std::set<std::string> out;
    for (const DocumentJump& jump : topic.jumps) out.insert(TargetName(jump));
    return out;
  }

  struct Run {
    std::filesystem::path folder;
    bool loaded = false;
    MemoryFileSystem fs;
    ListCensus census;
    int exit_code = -1;
    std::string console;
    DocumentCheck check;
  };
  static Run* run_;
};

SampleTest::Run* SampleTest::run_ = nullptr;

TEST_F(SampleTest, ConvertsToAWellFormedDocument) {
  EXPECT_TRUE(check().ok()) << Listed(check().problems);
  EXPECT_FALSE(run_->fs.Exists("topics.swp"));
  // No reference of the sample is followed by text that looks like more of it.
  ASSERT_TRUE(run_->fs.Exists("incomplt.log"));
  EXPECT_EQ(run_->fs.Contents("incomplt.log"), "");
}

TEST_F(SampleTest, WritesEveryTopicTheFilesHold) {
  // 38 entries (interrup.lst 17 without its SECTION divider, ports.lst 5, cmos.lst 4,
  // memory.lst, MSR.LST, farcall.lst 2 each, opcodes.lst 3, overview.lst, interrup.1st and the
  // titled glossary.lst 1 each), 5 tables, 2 keywords, the 265 built-in topics and the about
  // topic, whose name the count line leaves out.
  EXPECT_EQ(check().topics.size(), 311u);
  // The count line follows the running count of the topics written, which ends with a CR.
  EXPECT_TRUE(run_->console.ends_with("\r310 topics processed.\n")) << run_->console;
  // The census counts the same from the files by rules of its own.
  EXPECT_EQ(run_->census.Topics(), 311u);
  EXPECT_EQ(run_->census.table_names,
            (std::set<std::string>{"#0001", "#0002", "#01680", "#01681", "#P0001"}));

  const std::vector<std::string> expected = {"FLAGS",
                                             "10B",
                                             "1000V",
                                             "100FV",
                                             "1012--BL10V",
                                             "104F00V",
                                             "104F00V_01",
                                             "15C7--BX5752h",
                                             "15C7--BX5753h",
                                             "1600B",
                                             "1602B",
                                             "19B",
                                             "21D",
                                             "214400D",
                                             "214401D",
                                             "214B00D",
                                             "214CD",
                                             "Note",
                                             "R00",
                                             "R10",
                                             "R2E2F",
                                             "Note_01",
                                             "P00600064",
                                             "P0060",
                                             "P0064",
                                             "P0070",
                                             "M00400017B",
                                             "M0040006CB",
                                             "S00000010",
                                             "S0000001B",
                                             "@F000E05BB",
                                             "@F000FFF0B",
                                             "opcodes.lst",
                                             "SALC",
                                             "ICEBP",
                                             "TITLES",
                                             "CREDITS",
                                             "Glossary of The Interrupt List",
                                             "#0001",
                                             "#01680",
                                             "#01681",
                                             "#0002",
                                             "#P0001",
                                             "keyboard",
                                             "checksum",
                                             kIndex,
                                             "INT 00",
                                             "INT 10",
                                             "INT FF",
                                             "Interrupt List Misc. Stuff",
                                             "Tables",
                                             "CMOS",
                                             "Far Calls",
                                             "Memory",
                                             "Model-Specific Registers",
                                             "Opcodes List",
                                             "Ports"};
  for (const std::string& name : expected) {
    EXPECT_NE(check().Find(name), nullptr) << name;
  }
}

TEST_F(SampleTest, TopicsAreInNameOrderWithTheIndexFirst) {
  ASSERT_FALSE(check().topics.empty());
  EXPECT_EQ(check().topics[0].name, kIndex);
  for (std::size_t i = 1; i < check().topics.size(); ++i) {
    EXPECT_LT(Upper(check().topics[i - 1].name), Upper(check().topics[i].name)) << i;
  }
}

TEST_F(SampleTest, TitlesComeFromTheTitleFormsAndTheFirstLine) {
  struct Case {
    const char* topic;
    const char* heading;
  };
  const Case cases[] = {
      {kIndex,
       "Interrupt List (Wrenbic sample)      Release 1      Last change 01mar25\n"
       "A small list written for the converter's tests"},
      {"214CD", "214CD - DOS 2+ - TERMINATE WITH RETURN CODE"},
      {"R2E2F", "R2E2F - AT-CLASS - STANDARD CMOS CHECKSUM"},
      {"@F000FFF0B", "@F000FFF0B - BIOS - RESET VECTOR"},
      {"M00400017B", "M00400017B - KEYBOARD - SHIFT FLAGS"},
      {"S00000010", "S00000010 - 586+ - TIME STAMP COUNTER"},
      {"P00600064", "P00600064 - KEYBOARD CONTROLLER"},
      {"P0060", "P0060 - KEYBOARD CONTROLLER - DATA PORT"},
      {"SALC", "SALC - set AL from carry flag"},
      {"opcodes.lst", "opcodes.lst OPCODE LIST - NOTES"},
      {"FLAGS", "FLAGS The divider line of each entry shows the category of the service:"},
      // A table's title is its caption, its subtitle the title of the entry that holds it.
      {"#0001", "Values for video mode:\n1000V - VIDEO - SET VIDEO MODE"},
      {"#01681",
       "Bitfields for SVGA capability flags:\n104F00V - SAMPLE SVGA BIOS - GET "
       "CONTROLLER INFORMATION"},
      {"INT 10", "INT 10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisibleText(Topic(c.topic).heading), c.heading) << c.topic;
  }
}

TEST_F(SampleTest, ReferencesReachTheTopicsTheyName) {
  struct Case {
    const char* topic;
    const char* hotspot;
    int occurrence;  // the first (0), second (1) ... jump of the topic with that text
    const char* target;
  };
  const Case cases[] = {
      // Interrupt functions, the category letter of the referring entry aside.
      {"10B", "INT 21/AH=4Ch", 0, "214CD"},
      {"10B", "AH=00h", 0, "1000V"},
      {"10B", "INT 16", 0, "INT 16"},
      {"1000V", "INT 10/AX=4F00h", 0, "104F00V"},
      {"214400D", "AL=01h", 0, "214401D"},
      {"15C7--BX5753h", "BX=5752h", 0, "15C7--BX5752h"},
      {"15C7--BX5752h", "INT 15/AH=C7h/BX=5753h", 0, "15C7--BX5753h"},
      // A qualifier picks the entry whose title holds it.
      {"21D", "INT 10/AX=4F00h", 0, "104F00V"},
      {"21D", "INT 10/AX=4F00h", 1, "104F00V_01"},
      {"104F00V", "INT 10/AX=4F00h", 0, "104F00V_01"},
      {"104F00V_01", "INT 10/AX=4F00h", 0, "104F00V"},
      // Functions the sample does not have fall back to their interrupt.
      {"1012--BL10V", "INT 10/AH=12h/BL=20h", 0, "INT 10"},
      {"214B00D", "AX=4B01h", 0, "INT 21"},
      // Ports; one the sample does not have falls back to the ports topic.
      {"1600B", "PORT 0060h", 0, "P0060"},
      {"15C7--BX5752h", "PORT 0060h-0064h", 0, "P00600064"},
      {"Note", "PORT 0071h", 0, "Ports"},
      // CMOS, memory, model-specific registers, far calls.
      {"19B", "CMOS 10h", 0, "R10"},
      {"15C7--BX5752h", "CMOS 2Eh-2Fh", 0, "R2E2F"},
      {"R2E2F", "CMOS 10h-2Dh", 0, "R10"},
      {"R2E2F", "CMOS", 0, "CMOS"},
      {"1602B", "MEM 0040h:0017h", 0, "M00400017B"},
      {"15C7--BX5752h", "MSR 00000010h", 0, "S00000010"},
      {"19B", "CALL F000h:FFF0h", 0, "@F000FFF0B"},
      {"19B", "@F000h:FFF0h", 0, "@F000FFF0B"},
      {"@F000FFF0B", "CALL XXXXh:XXXXh", 0, "Far Calls"},
      {"Glossary of The Interrupt List", "CALL F000h:E05Bh", 0, "@F000E05BB"},
      // Tables, with four- and five-character numbers.
      {"1000V", "#0001", 0, "#0001"},
      {"214B00D", "#0002", 0, "#0002"},
      {"104F00V", "#01680", 0, "#01680"},
      {"#01680", "#01681", 0, "#01681"},
      {"P0064", "#P0001", 0, "#P0001"},
      // A range of interrupts goes to the overview.
      {"TITLES", "INT 22-FFh", 0, "TITLES"},
      // A CMOS location the sample does not have is not found: the jump goes to topic 1.
      {"19B", "CMOS 3Fh", 0, kIndex},
      // The index's fixed lines.
      {kIndex, "Interrupts", 0, "TITLES"},
      {kIndex, "Tellmark", 0, kIndex},
  };
  for (const Case& c : cases) {
    const DocumentTopic& topic = Topic(c.topic);
    int seen = 0;
    const DocumentJump* found = nullptr;
    for (const DocumentJump& jump : topic.jumps) {
      if (VisibleText(jump.hotspot) == c.hotspot && seen++ == c.occurrence) {
        found = &jump;
        break;
      }
    }
    if (found == nullptr) {
      ADD_FAILURE() << c.topic << " has no jump " << c.hotspot << " (#" << c.occurrence
                    << "); its jumps: " << Listed(Hotspots(topic));
      continue;
    }
    EXPECT_EQ(TargetName(*found), c.target) << c.topic << ": " << c.hotspot;
  }
}

TEST_F(SampleTest, ReportsTheReferencesItCannotResolve) {
  const std::string& console = run_->console;
  EXPECT_NE(console.find("19B - SYSTEM - BOOTSTRAP LOADER\nerror searching for - R3FB\n"
                         "found match         - \n"),
            std::string::npos)
      << console;
  // The index's line for a titled file that is absent.
  EXPECT_NE(console.find("error searching for - Tellmark\n"), std::string::npos);
}

TEST_F(SampleTest, IndexTopicsListTheirEntriesInReadingOrder) {
  // Only the jumps to the entries; titles may hold references of their own.
  auto entries = [&](const char* topic, const std::set<std::string>& of) {
    std::vector<std::string> out;
    for (const std::string& hotspot : Hotspots(Topic(topic))) {
      if (of.count(hotspot) != 0) out.push_back(hotspot);
    }
    return out;
  };
  EXPECT_EQ(
      entries("INT 10", {"10B", "1000V", "100FV", "1012--BL10V", "104F00V", "104F00V_01"}),
      (std::vector<std::string>{"10B", "1000V", "100FV", "1012--BL10V", "104F00V", "104F00V_01"}));
  // cmos.lst is read before ports.lst, and both before interrup.lst.
  EXPECT_EQ(entries("CMOS", {"Note", "R00", "R10", "R2E2F"}),
            (std::vector<std::string>{"Note", "R00", "R10", "R2E2F"}));
  EXPECT_EQ(entries("Ports", {"Note_01", "P00600064", "P0060", "P0064", "P0070"}),
            (std::vector<std::string>{"Note_01", "P00600064", "P0060", "P0064", "P0070"}));
  EXPECT_EQ(entries("Interrupt List Misc. Stuff", {"CREDITS", "TITLES", "FLAGS"}),
            (std::vector<std::string>{"CREDITS", "TITLES", "FLAGS"}));
  EXPECT_EQ(entries("Opcodes List", {"opcodes.lst", "SALC", "ICEBP"}),
            (std::vector<std::string>{"opcodes.lst", "SALC", "ICEBP"}));
  // Each tables line links the table, then the entry that holds it.
  EXPECT_EQ(Hotspots(Topic("Tables")),
            (std::vector<std::string>{"#P0001", "P0060", "#0001", "1000V", "#01680", "104F00V",
                                      "#01681", "104F00V", "#0002", "214B00D"}));

  // The index ends with the keywords, the categories and the titled files.
  std::vector<std::string> index = Hotspots(Topic(kIndex));
  const std::vector<std::string> tail = {"keyboard",
                                         "checksum",
                                         "Interrupt List Misc. Stuff",
                                         "Tables",
                                         "CMOS",
                                         "Far Calls",
                                         "Memory",
                                         "Model-Specific Registers",
                                         "Opcodes List",
                                         "Ports",
                                         "86 Bugs",
                                         "Glossary of The Interrupt List",
                                         "Interrupt Primer",
                                         "Tellmark"};
  ASSERT_GE(index.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(index.end() - tail.size(), index.end()), tail);
}

TEST_F(SampleTest, KeywordTopicsLinkTheEntriesThatHoldTheKeyword) {
  // Each index line is the entry's title, so the references in a title come along: TITLES is
  // titled by its first line, INT 01, and the title of R2E2F names CMOS.
  EXPECT_EQ(
      Targets(Topic("keyboard")),
      (std::set<std::string>{"15C7--BX5752h", "1600B", "1602B", "P00600064", "P0060", "P0064",
                             "M00400017B", "Glossary of The Interrupt List", "TITLES", "INT 01"}));
  EXPECT_EQ(Targets(Topic("checksum")), (std::set<std::string>{"R2E2F", "CMOS"}));
}

TEST_F(SampleTest, BoldWordsAreSetInBold) {
  const std::string& rtf = run_->fs.Contents("intwin.rtf");
  EXPECT_NE(rtf.find("{\\b Return:}"), std::string::npos);
  EXPECT_NE(Topic("214CD").rtf.find("{\\b Note:}"), std::string::npos);
}

}  // namespace
}  // namespace wrenbic::testing
