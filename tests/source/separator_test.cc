/*
 * Checks how a separator line is decoded into a topic key and an interrupt context, and which
 * lines count as well formed. Three tables drive the tests, and each row is decoded with a
 * StringConsole of its own, so a warning from one row cannot show up in the next. Columns are
 * counted from 1: column 9 is the character at index 8, right behind the eight leading dashes.
 * Being malformed does not stop the decoding: such a line still yields a key, and a warning goes
 * to the console.
 */
#include "source/separator.h"

#include <gtest/gtest.h>

#include <string>

namespace wrenbic {
namespace {

// A separator line: eight dashes, then `field` from column 9, padded with dashes to the
// 45 characters of the list's lines.
std::string Sep(std::string field, std::size_t length = 45) {
  std::string line = "--------" + field;
  // The sizes are unsigned, so without this test a line already longer than `length` would make
  // the difference wrap to a huge count. Such a line is returned as it is, never cut.
  if (line.size() < length) line.append(length - line.size(), '-');
  return line;
}

// The 79 spaces and the carriage return blank the current console line, so the message starts at
// the left edge with no leftovers of a longer text behind it.
const std::string kWarningPrefix = std::string(79, ' ') + "\r" + "header error: ";

// An interrupt key is columns 11-22 without their trailing dashes, followed by the category from
// column 9. For "D-2144--BL01--" these columns hold "2144--BL01--"; the last two dashes go, the
// inner pair stays because it stands where AL would be, and D is appended: "2144--BL01D".
TEST(Separator, KeyShapes) {
  struct Case {
    const char* what;
    std::string field;  // columns 9-22
    // `entry_int` is columns 11-12 and `entry_ax` columns 13-16, both with their dashes kept: a
    // line that gives only AH=25h has "25--", not "25".
    std::string key, entry_int, entry_ax, category;
  };
  // Interrupt lines fill the context, while CMOS, far call, memory, register, port and topic lines
  // leave it empty. The dash run is the odd one: its empty field becomes 45 dashes, so columns
  // 11-16 read as "--" and "----", and the key, having no text of its own, falls back to the file
  // name.
  const Case cases[] = {
      {"interrupt, AH and AL", "D-214202------", "214202D", "21", "4202", "D"},
      {"interrupt, AH only", "D-2125--------", "2125D", "21", "25--", "D"},
      {"interrupt, no function", "B-10----------", "10B", "10", "----", "B"},
      {"interrupt with a byte register", "D-2144--BL01--", "2144--BL01D", "21", "44--", "D"},
      {"interrupt with a word register", "V-1010--BX0000", "1010--BX0000V", "10", "10--", "V"},
      {"CMOS location", "--R00---------", "R00", "", "", ""},
      {"CMOS range", "--R1011-------", "R1011", "", "", ""},
      {"far call", "--@F000FFF0---", "@F000FFF0", "", "", ""},
      {"memory", "--M00400017---", "M00400017", "", "", ""},
      {"model-specific register", "--S00000010---", "S00000010", "", "", ""},
      {"port range", "--P00600064---", "P00600064", "", "", ""},
      {"single port", "--P0060-------", "P0060", "", "", ""},
      {"topic line", "!---FLAGS-----", "FLAGS", "", "", ""},
      {"dash run", "", "interrup.a", "--", "----", ""},
  };
  for (const Case& c : cases) {
    StringConsole console;
    const DecodedSeparator d = DecodeSeparatorLine(Text255(Sep(c.field)), "interrup.a", console);
    EXPECT_EQ(d.TopicKey, c.key) << c.what;
    EXPECT_EQ(d.entry.EntryInt, c.entry_int) << c.what;
    EXPECT_EQ(d.entry.EntryAx, c.entry_ax) << c.what;
    EXPECT_EQ(d.entry.EntryCategory, c.category) << c.what;
    // These shapes are all well formed, so even one character of output is a failure.
    EXPECT_EQ(console.text(), "") << c.what;
  }
}

TEST(Separator, Validation) {
  struct Case {
    const char* what;
    // The whole line is given rather than a field, because the total length and the columns behind
    // 22 also decide whether it is well formed.
    std::string line;
    // The name matters twice: it is the key when the line has no text for one, and the opcodes
    // file has rules of its own. A run of 43 dashes is malformed in ports.lst but accepted in
    // opcodes.lst.
    std::string file;
    bool well_formed;
    // Expected for malformed lines too. The opcode-shaped line shows the difference the file
    // makes: in opcodes.lst the key is the full text up to the closing dashes, elsewhere it stops
    // at column 22, which leaves "ADD r/m8,i".
    std::string key;
  };
  const Case cases[] = {
      // Runs of dashes: only some lengths are separators.
      {"41 dashes", std::string(41, '-'), "ports.lst", true, "ports.lst"},
      {"45 dashes", std::string(45, '-'), "ports.lst", true, "ports.lst"},
      {"62 dashes", std::string(62, '-'), "ports.lst", true, "ports.lst"},
      {"40 dashes", std::string(40, '-'), "ports.lst", false, "ports.lst"},
      {"43 dashes", std::string(43, '-'), "ports.lst", false, "ports.lst"},
      {"47 dashes", std::string(47, '-'), "ports.lst", false, "ports.lst"},
      {"55 dashes", std::string(55, '-'), "ports.lst", false, "ports.lst"},
      {"56 dashes", std::string(56, '-'), "ports.lst", false, "ports.lst"},
      {"63 dashes", std::string(63, '-'), "ports.lst", false, "ports.lst"},
      {"exactly eight dashes", "--------", "memory.lst", false, "memory.lst"},
      {"nine dashes: column 10 missing", "---------", "memory.lst", false, "memory.lst"},
      // Topic lines.
      {"topic line with tabs and spaces", "--------!--\t Some Topic \t---", "a", true,
       "Some Topic"},
      {"topic line, anything after", "--------!-%%% ??", "a", true, "%%% ??"},
      {"topic line, column 10 not a dash", "--------!X--", "a", false, "X"},
      {"topic line, empty", "--------!---------", "glossary.lst", true, "glossary.lst"},
      // The opcodes file.
      {"opcode line in the opcodes file", "---------- -ADD r/m8,imm8 long text--", "opcodes.lst",
       true, "ADD r/m8,imm8 long text"},
      {"opcode file name in any case", "---------- -ADD--", "OpCodes.LST", true, "ADD"},
      {"opcode-shaped line elsewhere", "---------- -ADD r/m8,imm8 long text--", "interrup.b", false,
       "ADD r/m8,i"},
      {"dash run in the opcodes file", std::string(43, '-'), "opcodes.lst", true, "opcodes.lst"},
      // Column 9 and 10.
      {"category '*' is appended", Sep("*-2125--------"), "a", true, "2125*"},
      {"lower-case category", Sep("d-2125--------"), "a", true, "2125d"},
      {"category a digit", Sep("1-2125--------"), "a", false, "21251"},
      {"column 10 not a dash", Sep("D=2125--------"), "a", false, "2125D"},
      // CMOS.
      {"CMOS, lower-case r and hex", Sep("--r0a---------"), "a", true, "r0a"},
      {"CMOS, half a range", Sep("--R101--------"), "a", false, "R101"},
      {"CMOS, x not a digit", Sep("--R0x---------"), "a", false, "R0x"},
      // Far calls, memory, MSR: 'x' only as a digit of addresses.
      {"far call with x", Sep("N-@xxxxxxxx---"), "a", true, "@xxxxxxxxN"},
      {"far call with upper-case X", Sep("N-@XXXXXXXX---"), "a", false, "@XXXXXXXXN"},
      {"memory with x", Sep("--m0040xxxx---"), "a", true, "m0040xxxx"},
      {"memory, seven digits", Sep("--M0040001----"), "a", false, "M0040001"},
      {"MSR with x", Sep("--S0000001x---"), "a", false, "S0000001x"},
      {"MSR, lower-case s", Sep("--s0000001f---"), "a", true, "s0000001f"},
      // Ports.
      {"port with x in columns 12-15", Sep("--P00x0-------"), "a", true, "P00x0"},
      {"port with x in column 19", Sep("--p0060006x---"), "a", true, "p0060006x"},
      {"port with x in column 16", Sep("--P0060x064---"), "a", false, "P0060x064"},
      {"port with upper-case X", Sep("--P00X0-------"), "a", false, "P00X0"},
      {"port range of unknown end", Sep("--P0060????"), "a", true, "P0060????"},
      {"port range with a space in column 19", "----------P0060006 -", "a", true, "P0060006"},
      {"port, half a range end", Sep("--P006006-----"), "a", false, "P006006"},
      // Interrupts.
      {"AL only", Sep("D-21--05------"), "a", true, "21--05D"},
      {"register without a function", Sep("D-21----DX0000"), "a", true, "21----DX0000D"},
      {"register value not hex", Sep("D-2144--BX00G0"), "a", false, "2144--BX00G0D"},
      {"byte register with four digits", Sep("D-2144--BL0102"), "a", false, "2144--BL0102D"},
      {"SF with two digits", Sep("D-2F44--SF01--"), "a", true, "2F44--SF01D"},
      {"SF with four digits", Sep("D-2F44--SF0102"), "a", true, "2F44--SF0102D"},
      {"Vx register", Sep("V-10----Vx0102"), "a", true, "10----Vx0102V"},
      {"VX register is case-sensitive", Sep("V-10----VX0102"), "a", false, "10----VX0102V"},
      {"unknown register", Sep("D-2144--AX0000"), "a", false, "2144--AX0000D"},
      {"register name not in the table", Sep("D-2144--??????"), "a", false, "2144--??????D"},
      {"no register, any value", Sep("D-2144----??1?"), "a", true, "2144----??1?D"},
      {"x is no interrupt digit", Sep("D-21x0--------"), "a", false, "21x0D"},
      {"a function of three digits", Sep("D-21440-------"), "a", false, "21440D"},
      {"columns 23-40 not all dashes", "--------D-2144-------------X-------------", "a", false,
       "2144D"},
      {"interrupt line ending at column 39", Sep("D-2144--------", 39), "a", false, "2144D"},
      {"line shorter than 22 columns", "--------D-21440", "a", false, "21440D"},
      {"line ending at column 12", "--------D-21", "a", false, "21D"},
      {"question marks stay in the key", Sep("D-21??"), "a", false, "21??D"},
  };
  for (const Case& c : cases) {
    StringConsole console;
    const Text255 line(c.line);
    // This call gets no console, so the text compared below can come only from
    // DecodeSeparatorLine. The two must agree on what is malformed, or one of the checks fails.
    EXPECT_EQ(IsWellFormedSeparator(line, c.file), c.well_formed) << c.what;
    const DecodedSeparator d = DecodeSeparatorLine(line, c.file, console);
    EXPECT_EQ(d.TopicKey, c.key) << c.what;
    // The warning repeats the line in full, not the key made from it, and ends with a line feed so
    // that later output cannot overwrite it.
    EXPECT_EQ(console.text(), c.well_formed ? "" : kWarningPrefix + c.line + "\n") << c.what;
  }
}

// Lines that end early give shortened fields instead of padded ones. In "--------D-2144-" the last
// character is column 15, so `entry_ax` is "44-", three characters long; callers cannot count on
// two and four characters.
TEST(Separator, EntryContextOfShortAndOddLines) {
  struct Case {
    std::string line;
    std::string entry_int, entry_ax, category;
  };
  const Case cases[] = {
      {"--------D-2", "2", "", "D"},          // rule 5 takes only the columns there are
      {"--------D-2144-", "21", "44-", "D"},  // columns 13-15 only
      {"--------", "", "", ""},               // no column 9: no category character
      {"---------", "", "", ""},              // column 9 a dash
      {"--------!---X", "", "", ""},          // topic line
      {"--------Q-P0060", "", "", "Q"},       // port: no interrupt context
  };
  for (const Case& c : cases) {
    StringConsole console;
    // The console is needed for the call, but its text is not compared here, as the rows are about
    // the context alone.
    const DecodedSeparator d = DecodeSeparatorLine(Text255(c.line), "a.lst", console);
    EXPECT_EQ(d.entry.EntryInt, c.entry_int) << c.line;
    EXPECT_EQ(d.entry.EntryAx, c.entry_ax) << c.line;
    EXPECT_EQ(d.entry.EntryCategory, c.category) << c.line;
  }
}

}  // namespace
}  // namespace wrenbic
