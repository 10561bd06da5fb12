#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wrenbic {

// What a topic of the help is, as its name shows it.
enum class TopicKind {
  kFunction,        // an interrupt function: INT 21/AH=4Ch
  kInterrupt,       // an entry for a whole interrupt: INT 10
  kPort,            // PORT 0060h, PORT 0060h-006Fh
  kCmos,            // CMOS 10h
  kMsr,             // MSR 0000001Bh
  kMemory,          // MEM 0040h:0017h, MEM FEE00000h
  kFarCall,         // CALL F000h:FFF0h
  kOpcode,          // OPCODE SALC
  kTable,           // #01234
  kGlossary,        // the glossary
  kOverview,        // the list's other text: notes, credits, a titled file, the about topic
  kCategory,        // a category page: Ports, Tables, Memory, ...
  kInterruptIndex,  // the page of one interrupt number: INT 21
  kInterruptList,   // the interrupts' titles: Interrupts
  kKeyword,         // the page of one keyword of the user's keyword list
  kStartPage,       // the start page
};
inline constexpr int kTopicKinds = 16;

// Entries of the list: what a reader looks up (interrupts, ports, CMOS, MSRs, memory, far
// calls, opcodes).
bool IsEntry(TopicKind kind);
// Pages the converter makes of links to other topics: the start page, the interrupt pages
// and the interrupt list, the category and keyword pages.
bool IsBuiltIn(TopicKind kind);
// A short lower-case name of the kind: "function", "port", "table", "category", ...
std::string_view KindName(TopicKind kind);

// How a topic is named everywhere the site shows it, worked out once from its key.
struct Citation {
  TopicKind kind = TopicKind::kOverview;
  // The topic as people cite it: "INT 21/AH=4Ch", "INT 10/AH=12h/BL=10h", "PORT 0060h-006Fh",
  // "CMOS 10h", "MSR 0000001Bh", "MEM 0040h:0017h", "CALL F000h:FFF0h", "OPCODE SALC",
  // "#01234"; a built-in topic by what it is ("Interrupts", "Ports", "INT 21", "Contents");
  // any other topic by its key ("FLAGS"). Without the key's category letter and unique suffix.
  std::string cite;
  // What titles, headings and lists show: the citation followed by the heading line past the
  // key, "INT 21/AH=4Ch - DOS 2+ - "EXIT" - TERMINATE WITH RETURN CODE"; a table's caption
  // after its number, "#01234 - Bitfields for ..."; a built-in topic's name.
  std::string name;
  // The citation as the search looks it up: the key without its category letter and unique
  // suffix, upper case ("214C", "1012--BL10", "P00600064", "R10", "S0000001B", "M00400017",
  // "@F000FFF0", "#01234", "SALC" for an opcode, "21" for the page INT 21). Empty for topics
  // that are found by their words only.
  std::string lookup;
  // Where the part of the heading line that `name` ends with starts: the name is new text
  // (the citation, or a built-in topic's name) followed by heading[heading_from, end). The
  // heading's size when the name holds none of it.
  std::size_t heading_from = 0;
};

// What other topics say about one: the text of the start page's jump to it and whether that
// jump is a whole line of the start page (as the links to the categories, the interrupts'
// titles, the keywords and the titled files are; only such a jump names the topic), and
// whether the opcodes' category page lists it.
struct CitationContext {
  bool start_page = false;       // the topic is the start page itself
  std::string_view start_link;   // empty when the start page has no jump to it
  bool start_link_line = false;  // that jump is all its line holds
  bool in_opcodes = false;
};

// The citation of a topic from its key (the "$" footnote, the unique name the converter gave
// it), its heading line and what other topics say of it. Keys follow the converter's scheme:
// "214CD" is INT 21 with AH=4Ch in category D, "104F02V" INT 10/AX=4F02h, "2144--BL01D"
// INT 21/AH=44h/BL=01h, "P00600064" ports 0060h to 0064h, "R10" CMOS 10h, "S0000001B" an MSR,
// "M00400017" memory 0040h:0017h, "@F000FFF0" a far call, "#01234" a table; a suffix "_01"
// made the key unique. A key that fits none of the forms names the topic as it is.
Citation CiteTopic(std::string_view key, std::string_view heading, const CitationContext& context);

}  // namespace wrenbic
