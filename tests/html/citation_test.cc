/*
 * Checks how CiteTopic turns a topic's key and heading into a Citation: its kind, a short cite, a
 * full name, a lookup key and the offset from which the heading goes on in the name. The first
 * test passes an empty context, so key and heading decide alone; the second sets the context by
 * hand; the third has SiteCatalog::Read work the context out from a whole help source. A changed
 * naming rule shows in the tables of the first two tests, a context filled differently by the
 * catalog in the last.
 */
#include "html/citation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/site_catalog.h"
#include "support/help_source.h"

namespace wrenbic {
namespace {

// The table pins the reading of keys by their shape, so a new key form belongs here as a row of
// its own. Failures name the key, since the expectations are not fatal and the loop goes on to the
// next row.
TEST(CitationTest, EntriesByTheirKeys) {
  // In the rows, cite drops both the closing letter and a number such as _01, so two topics can
  // share it, as 104F00V_01 would with 104F00V. The lookup value is the key in capitals cut the
  // same way, 21010fv giving 21010F, and it is empty for the overview rows.
  struct Case {
    std::string key, heading;
    TopicKind kind;
    std::string cite, name, lookup;
  };
  // An interrupt key is read from the left in pairs of hex digits: the interrupt, then one pair
  // for AH or two for AX, then registers named after the dashes. A closing letter may itself be a
  // hex digit, so what is left without a partner is dropped: 214CD is 21, 4C and a spare D, giving
  // INT 21/AH=4Ch, and 10B is 10 and a spare B, giving the interrupt itself. 104F02V has two pairs
  // after 10 and gives AX=4F02h.
  const std::vector<Case> cases = {
      {"214CD", "214CD - DOS 2+ - \"EXIT\" - TERMINATE WITH RETURN CODE", TopicKind::kFunction,
       "INT 21/AH=4Ch", "INT 21/AH=4Ch - DOS 2+ - \"EXIT\" - TERMINATE WITH RETURN CODE", "214C"},
      {"2100D", "2100D - DOS 1+ - TERMINATE PROGRAM", TopicKind::kFunction, "INT 21/AH=00h",
       "INT 21/AH=00h - DOS 1+ - TERMINATE PROGRAM", "2100"},
      {"104F02V", "104F02V - VESA - SET MODE", TopicKind::kFunction, "INT 10/AX=4F02h",
       "INT 10/AX=4F02h - VESA - SET MODE", "104F02"},
      {"104F00V_01", "104F00V_01 - PANEL", TopicKind::kFunction, "INT 10/AX=4F00h",
       "INT 10/AX=4F00h - PANEL", "104F00"},
      {"1012--BL10V", "1012--BL10V - VIDEO", TopicKind::kFunction, "INT 10/AH=12h/BL=10h",
       "INT 10/AH=12h/BL=10h - VIDEO", "1012--BL10"},
      {"2F1684BX0026W", "2F1684BX0026W P - MS Windows", TopicKind::kFunction,
       "INT 2F/AX=1684h/BX=0026h", "INT 2F/AX=1684h/BX=0026h P - MS Windows", "2F1684BX0026"},
      {"210E--DLADv", "210E--DLADv - VIRUS", TopicKind::kFunction, "INT 21/AH=0Eh/DL=ADh",
       "INT 21/AH=0Eh/DL=ADh - VIRUS", "210E--DLAD"},
      {"21E2--SF11N", "21E2--SF11N - NetWare", TopicKind::kFunction, "INT 21/AH=E2h/SF=11h",
       "INT 21/AH=E2h/SF=11h - NetWare", "21E2--SF11"},
      {"20----Vx003EW", "20----Vx003EW P - WSOCK", TopicKind::kFunction, "INT 20/VxD=003Eh",
       "INT 20/VxD=003Eh P - WSOCK", "20----VX003E"},
      {"10--0FX", "10--0FX - AL only", TopicKind::kFunction, "INT 10/AL=0Fh",
       "INT 10/AL=0Fh - AL only", "10--0F"},
      {"10B1A", "10B1A - CU Writer", TopicKind::kFunction, "INT 10/AH=B1h",
       "INT 10/AH=B1h - CU Writer", "10B1"},
      {"2F98", "2F98 U - COBOL", TopicKind::kFunction, "INT 2F/AH=98h", "INT 2F/AH=98h U - COBOL",
       "2F98"},
      {"21010fv", "21010fv - lower case", TopicKind::kFunction, "INT 21/AX=010Fh",
       "INT 21/AX=010Fh - lower case", "21010F"},
      {"10B", "10B - VIDEO SERVICES", TopicKind::kInterrupt, "INT 10", "INT 10 - VIDEO SERVICES",
       "10"},
      {"0AC", "0AC CP - INVALID TSS", TopicKind::kInterrupt, "INT 0A", "INT 0A CP - INVALID TSS",
       "0A"},
      {"P00600064", "P00600064 - KEYBOARD CONTROLLER", TopicKind::kPort, "PORT 0060h-0064h",
       "PORT 0060h-0064h - KEYBOARD CONTROLLER", "P00600064"},
      {"P0060", "P0060 - DATA", TopicKind::kPort, "PORT 0060h", "PORT 0060h - DATA", "P0060"},
      {"P03C003C1V", "P03C003C1V - EGA", TopicKind::kPort, "PORT 03C0h-03C1h",
       "PORT 03C0h-03C1h - EGA", "P03C003C1"},
      {"P03F8????", "P03F8???? - COM1", TopicKind::kPort, "PORT 03F8h", "PORT 03F8h - COM1",
       "P03F8????"},
      {"P0xx00xxF", "P0xx00xxF PORT 0xx0-0xxF - Intel", TopicKind::kPort, "PORT 0xx0h-0xxFh",
       "PORT 0xx0-0xxF - Intel", "P0XX00XXF"},
      {"R10", "R10 - FLOPPY TYPES", TopicKind::kCmos, "CMOS 10h", "CMOS 10h - FLOPPY TYPES", "R10"},
      {"R2E2F_01", "R2E2F_01 - CHECKSUM", TopicKind::kCmos, "CMOS 2Eh-2Fh",
       "CMOS 2Eh-2Fh - CHECKSUM", "R2E2F"},
      {"S0000001B", "S0000001B - APIC BASE", TopicKind::kMsr, "MSR 0000001Bh",
       "MSR 0000001Bh - APIC BASE", "S0000001B"},
      {"M00400017B", "M00400017B - SHIFT FLAGS", TopicKind::kMemory, "MEM 0040h:0017h",
       "MEM 0040h:0017h - SHIFT FLAGS", "M00400017"},
      {"mFEE00020H", "mFEE00020H - LOCAL APIC ID", TopicKind::kMemory, "MEM FEE00020h",
       "MEM FEE00020h - LOCAL APIC ID", "MFEE00020"},
      {"@F000FFF0B", "@F000FFF0B - RESET", TopicKind::kFarCall, "CALL F000h:FFF0h",
       "CALL F000h:FFF0h - RESET", "@F000FFF0"},
      {"@xxxxxxxxm_04", "@xxxxxxxxm_04 - XMS", TopicKind::kFarCall, "CALL xxxxh:xxxxh",
       "CALL xxxxh:xxxxh - XMS", "@XXXXXXXX"},
      {"#01234", "Bitfields for PMC:", TopicKind::kTable, "#01234",
       "#01234 - Bitfields for PMC:", "#01234"},
      {"#P0001_01", "Values for commands:", TopicKind::kTable, "#P0001",
       "#P0001 - Values for commands:", "#P0001"},
      {"#0002", "#0002", TopicKind::kTable, "#0002", "#0002", "#0002"},
      // Not entries: named by their headings.
      {"FLAGS", "FLAGS The use of ->", TopicKind::kOverview, "FLAGS", "FLAGS The use of ->", ""},
      {"Admin_01", "Admin_01 Highest Table", TopicKind::kOverview, "Admin",
       "Admin_01 Highest Table", ""},
      {"cmos.lst", "cmos.lst  End of the original bytes", TopicKind::kOverview, "cmos.lst",
       "End of the original bytes", ""},
      {"INT 21", "INT 21", TopicKind::kInterruptIndex, "INT 21", "INT 21", "21"},
  };
  for (const Case& c : cases) {
    // The empty context says that the topic is not the start page, has no link from it and is not
    // among the opcodes, so no row can get its kind from anywhere but the key and heading.
    const Citation got = CiteTopic(c.key, c.heading, {});
    EXPECT_EQ(got.kind, c.kind) << c.key;
    EXPECT_EQ(got.cite, c.cite) << c.key;
    EXPECT_EQ(got.name, c.name) << c.key;
    EXPECT_EQ(got.lookup, c.lookup) << c.key;
    // The name ends with the heading from heading_from on.
    const std::string tail = c.heading.substr(got.heading_from);
    // For 214CD an offset of 5 leaves " - DOS 2+" and the rest, which the name ends with; 4 would
    // leave a D in front and fail. An offset equal to the heading's length passes with an empty
    // tail, and one beyond it makes substr throw.
    EXPECT_TRUE(got.name.ends_with(tail)) << c.key << ": " << got.heading_from;
  }
}

// These topics have keys that do not tell their kind, so the kind has to come from the context:
// where the topic is listed, or how the start page links to it.
TEST(CitationTest, OpcodesAndWhatTheStartPageLinks) {
  CitationContext opcodes;
  opcodes.in_opcodes = true;
  struct Case {
    std::string key, heading, cite, name;
  };
  // The name starts with OPCODE exactly once. A heading without the word gets it added, as SALC
  // does, while BRKXA already has it after the key and just loses the key opcodes.lst_14.
  for (const Case& c : std::vector<Case>{
           {"SALC", "SALC - set AL from carry", "OPCODE SALC", "OPCODE SALC - set AL from carry"},
           {"opcodes.lst_14", "opcodes.lst_14 OPCODE BRKXA   -  Break", "OPCODE BRKXA",
            "OPCODE BRKXA   -  Break"},
           {"opcodes.lst_87", "opcodes.lst_87 MOVUPS  - Move", "OPCODE MOVUPS",
            "OPCODE MOVUPS  - Move"}}) {
    const Citation got = CiteTopic(c.key, c.heading, opcodes);
    EXPECT_EQ(got.kind, TopicKind::kOpcode) << c.key;
    EXPECT_EQ(got.cite, c.cite);
    EXPECT_EQ(got.name, c.name);
    // The tail must fit here too, although the key in front of the opcode is cut away and the word
    // OPCODE may be put in its place.
    EXPECT_TRUE(got.name.ends_with(c.heading.substr(got.heading_from))) << c.key;
  }
  // Text of the opcodes' file that is no opcode.
  EXPECT_EQ(CiteTopic("opcodes.lst_249", "opcodes.lst_249 APPENDIX        A6", opcodes).kind,
            TopicKind::kOverview);

  // The name field is compared with the cite, and with the full name just for the rows whose line
  // flag is set. The last row needs that split: its full name would go on with the heading's " -
  // EXIT".
  struct Linked {
    std::string key, heading, link;
    bool line;
    TopicKind kind;
    std::string name;
  };
  // With the flag set, the link's text replaces what the key would give, so TITLES is cited as
  // Interrupts. With it clear the key decides: 214CD linked as "see this" stays INT 21/AH=4Ch.
  for (const Linked& c : std::vector<Linked>{
           {"TITLES", "TITLES INT 00 - DIVIDE ERROR", "Interrupts", true, TopicKind::kInterruptList,
            "Interrupts"},
           {"Ports_01", "Ports_01", "Ports_01", true, TopicKind::kCategory, "Ports_01"},
           {"Tables", "Tables", "Tables", true, TopicKind::kCategory, "Tables"},
           {"keyboard", "keyboard", "keyboard", true, TopicKind::kKeyword, "keyboard"},
           {"Glossary of The Interrupt List", "Glossary of The Interrupt List GLOSSARY",
            "Glossary of The Interrupt List", true, TopicKind::kGlossary,
            "Glossary of The Interrupt List"},
           {"Interrupt Primer", "Interrupt Primer   iAPX 86", "Interrupt Primer", true,
            TopicKind::kOverview, "Interrupt Primer"},
           {"wrenbic.example.org", "wrenbic.example.org", "wrenbic.example.org", false,
            TopicKind::kOverview, "wrenbic.example.org"},
           {"214CD", "214CD - EXIT", "see this", false, TopicKind::kFunction, "INT 21/AH=4Ch"}}) {
    CitationContext context;
    context.start_link = c.link;
    context.start_link_line = c.line;
    const Citation got = CiteTopic(c.key, c.heading, context);
    EXPECT_EQ(got.kind, c.kind) << c.key;
    EXPECT_EQ(got.cite, c.name) << c.key;
    if (c.line) {
      EXPECT_EQ(got.name, c.name) << c.key;
      // A name taken from the link uses nothing of the heading, so the offset stands at the
      // heading's end. For the TITLES row that is 28, the length of "TITLES INT 00 - DIVIDE
      // ERROR".
      EXPECT_EQ(got.heading_from, c.heading.size()) << c.key;
    }
  }
  // The start page is cited by a fixed word and named by its heading, with the run of spaces kept;
  // its key, INDEX between two spaces, appears in neither.
  CitationContext start;
  start.start_page = true;
  const Citation index = CiteTopic(" INDEX ", "Interrupt List   Release 1", start);
  EXPECT_EQ(index.kind, TopicKind::kStartPage);
  EXPECT_EQ(index.cite, "Contents");
  EXPECT_EQ(index.name, "Interrupt List   Release 1");
}

// The catalog works out every topic's citation with what the start page and the opcodes'
// page say of it.
TEST(CitationTest, TheCatalogCitesEveryTopic) {
  // Topics are numbered from 1 in the order given, and the last list of each holds its jumps'
  // targets. The literal before 214CD is split because a hex escape takes in all the hex digits
  // that follow it, so the link mark and the key would run together into one escape.
  const std::string doc = testing::HelpSource({
      {" INDEX ", "Index", "", {"\x02Interrupts\x02", "\x02Opcodes List\x02"}, {2, 3}},
      {"TITLES", "TITLES INT 21 - DOS", "", {"\x02INT 21\x02 - DOS"}, {4}},
      {"Opcodes List", "Opcodes List", "", {"\x02SALC\x02 - set AL"}, {5}},
      {"INT 21",
       "INT 21",
       "",
       {"\x02"
        "214CD\x02 - DOS 2+ - EXIT"},
       {6}},
      {"SALC", "SALC - set AL", "", {"OPCODE SALC - set AL"}},
      {"214CD", "214CD - DOS 2+ - EXIT", "", {"INT 21 - DOS 2+ - EXIT"}},
  });
  SiteCatalog catalog;
  std::string fault;
  // Fatal on purpose of the lines below, which index into topics() and would read past its end if
  // the source had not been read.
  ASSERT_TRUE(catalog.Read(doc, &fault)) << fault;
  std::vector<std::string> names;
  std::vector<TopicKind> kinds;
  for (const CatalogTopic& t : catalog.topics()) {
    names.push_back(t.citation.name);
    kinds.push_back(t.citation.kind);
  }
  // TITLES comes out as Interrupts because topic 1 links to it by that text, and SALC gets its
  // OPCODE because topic 3, Opcodes List, links to it. Neither name could be had from the topic's
  // own key.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Index", "Interrupts", "Opcodes List", "INT 21",
                                      "OPCODE SALC - set AL", "INT 21/AH=4Ch - DOS 2+ - EXIT"}));
  EXPECT_EQ(kinds, (std::vector<TopicKind>{TopicKind::kStartPage, TopicKind::kInterruptList,
                                           TopicKind::kCategory, TopicKind::kInterruptIndex,
                                           TopicKind::kOpcode, TopicKind::kFunction}));
  // The pages of links keep their targets; entries do not.
  EXPECT_EQ(catalog.topics()[3].links, std::vector<std::uint32_t>{6});
  // The vector counts from 0 while jump targets count from 1: topics()[3] is topic 4, INT 21, and
  // its target 6 is the topic at topics()[5].
  EXPECT_TRUE(catalog.topics()[5].links.empty());
}

}  // namespace
}  // namespace wrenbic
