#include "xref/reference_table.h"

#include "text/upper_case.h"

namespace wrenbic {

namespace {

// Template parts, so that each row below reads as its template is written: literal bytes
// (0x03 a digit slot, 0x04 and 0x05 register slot pairs) and parts of the entry context.
constexpr TemplatePart Lit(std::string_view text) { return {KeyPart::kText, text}; }
constexpr TemplatePart EntryInt{KeyPart::kEntryInt, {}};
constexpr TemplatePart EntryAx{KeyPart::kEntryAx, {}};
constexpr TemplatePart AhOfEntryAx{KeyPart::kAhOfEntryAx, {}};
constexpr TemplatePart EntryCategory{KeyPart::kEntryCategory, {}};

constexpr ReferenceRow Skip(int number, std::string_view phrase) {
  return {number, phrase, {}, true};
}

// Grouped by the mapped first character of the text; within a group the first row that
// matches wins, so the longer and the more particular forms come first.
constexpr ReferenceRow kRows[] = {
    // Group I: interrupt functions with their register values.
    {1,
     "INT \x03\x03H/AX=\x03\x03\x03\x03H/\x04\x04=\x03\x03\x03\x03H",
     {Lit("\x03\x03\x03\x03\x03\x03\x04\x04\x03\x03\x03\x03"), EntryCategory}},
    {2, "INT 13/AX=2000H/DL=81H", {Lit("1320"), EntryCategory}},
    {3,
     "INT \x03\x03H/AX=\x03\x03\x03\x03H/\x05\x05=\x03\x03H",
     {Lit("\x03\x03\x03\x03\x03\x03\x05\x05\x03\x03"), EntryCategory}},
    {4, "INT 21/AX=4202H/CX=0/DX=0", {Lit("2142"), EntryCategory}},
    {5, "INT \x03\x03H/AX=\x06\x06\x06\x06H-\x06\x06\x06\x06H", {Lit("INT \x03\x03")}},
    {6, "INT \x03\x03H/AX=\x03\x03\x03\x03H", {Lit("\x03\x03\x03\x03\x03\x03"), EntryCategory}},
    {7, "INT \x03\x03H/AH=\x03\x03\x03\x03H", {Lit("\x03\x03\x03\x03\x03\x03"), EntryCategory}},
    {8,
     "INT \x03\x03H/AH=\x03\x03H/\x04\x04=\x03\x03\x03\x03H",
     {Lit("\x03\x03\x03\x03--\x04\x04\x03\x03\x03\x03"), EntryCategory}},
    {9,
     "INT \x03\x03H/AH=\x03\x03H/\x05\x05=\x03\x03H",
     {Lit("\x03\x03\x03\x03--\x05\x05\x03\x03"), EntryCategory}},
    {10, "INT \x03\x03H/AH=\x06\x06H-\x06\x06H", {Lit("INT \x03\x03")}},
    {11, "INT \x03\x03H/AH=\x03\x03H", {Lit("\x03\x03\x03\x03"), EntryCategory}},
    {12,
     "INT \x03\x03H/AL=\x03\x03H/\x04\x04=\x03\x03\x03\x03H",
     {Lit("\x03\x03--\x03\x03\x04\x04\x03\x03\x03\x03"), EntryCategory}},
    {13,
     "INT \x03\x03H/AL=\x03\x03H/\x05\x05=\x03\x03H",
     {Lit("\x03\x03--\x03\x03\x05\x05\x03\x03"), EntryCategory}},
    {14, "INT \x03\x03H/AL=\x03\x03H", {Lit("\x03\x03--\x03\x03"), EntryCategory}},
    {15,
     "INT \x03\x03H/\x04\x04=\x03\x03\x03\x03H",
     {Lit("\x03\x03----\x04\x04\x03\x03\x03\x03"), EntryCategory}},
    {16, "INT \x03\x03H/\x05\x05=\x03\x03H", {Lit("\x03\x03----\x05\x05\x03\x03"), EntryCategory}},
    {17, "INT \x03\x03H/\x03\x03\x03\x03H", {Lit("\x03\x03\x03\x03\x03\x03"), EntryCategory}},
    {18, "INT \x03\x03H/\x06\x06H-\x06\x06H", {Lit("INT \x03\x03")}},
    {19, "INT \x03\x03H/\x03\x03H", {Lit("\x03\x03\x03\x03"), EntryCategory}},
    {20, "INT \x06\x06-INT \x06\x06H", {Lit("TITLES")}},
    {21, "INT \x06\x06-\x06\x06H", {Lit("TITLES")}},
    {22, "INT XXH", {Lit("TITLES")}},
    {23, "INT \x03\x03H", {Lit("INT \x03\x03")}},

    // Group A: functions of the entry's own interrupt.
    {24,
     "AX=\x03\x03\x03\x03H/\x04\x04=\x03\x03\x03\x03H",
     {EntryInt, Lit("\x03\x03\x03\x03\x04\x04\x03\x03\x03\x03"), EntryCategory}},
    {25,
     "AX=\x03\x03\x03\x03H/\x05\x05=\x03\x03H",
     {EntryInt, Lit("\x03\x03\x03\x03\x05\x05\x03\x03"), EntryCategory}},
    {26, "AX=\x06\x06\x06\x06H-\x06\x06\x06\x06H", {Lit("INT "), EntryInt}},
    {27, "AX=\x03\x03\x03\x03H", {EntryInt, Lit("\x03\x03\x03\x03"), EntryCategory}},
    {28, "AH=\x03\x03H/AL=\x03\x03H", {EntryInt, Lit("\x03\x03\x03\x03"), EntryCategory}},
    {29,
     "AH=\x03\x03H/\x04\x04=\x03\x03\x03\x03H",
     {EntryInt, Lit("\x03\x03--\x04\x04\x03\x03\x03\x03"), EntryCategory}},
    {30,
     "AH=\x03\x03H/\x05\x05=\x03\x03H",
     {EntryInt, Lit("\x03\x03--\x05\x05\x03\x03"), EntryCategory}},
    {31, "AH=\x06\x06H-\x06\x06H", {Lit("INT "), EntryInt}},
    {32, "AH=\x03\x03H", {EntryInt, Lit("\x03\x03"), EntryCategory}},
    {33,
     "AL=\x03\x03H/\x04\x04=\x03\x03\x03\x03H",
     {EntryInt, AhOfEntryAx, Lit("\x03\x03\x04\x04\x03\x03\x03\x03"), EntryCategory}},
    {34,
     "AL=\x03\x03H/\x05\x05=\x03\x03H",
     {EntryInt, AhOfEntryAx, Lit("\x03\x03\x05\x05\x03\x03"), EntryCategory}},
    {35, "AL=\x06\x06H/\x06\x06H", {EntryInt, AhOfEntryAx, EntryCategory}},
    {36, "AL=\x06\x06H-\x06\x06H", {EntryInt, AhOfEntryAx, EntryCategory}},
    {37, "AL=\x03\x03H", {EntryInt, AhOfEntryAx, Lit("\x03\x03"), EntryCategory}},

    // Register group (B C D E F G S V): register values of the entry's own function.
    {38,
     "\x04\x04=\x03\x03\x03\x03H",
     {EntryInt, EntryAx, Lit("\x04\x04\x03\x03\x03\x03"), EntryCategory}},
    Skip(39, "CX=CX-1"),
    {40, "\x08\x08=\x06\x06H/\x06\x06H", {EntryInt, EntryAx, EntryCategory}},
    {41, "\x08\x08=\x06\x06H-\x06\x06H", {EntryInt, EntryAx, EntryCategory}},
    {42, "\x05\x05=\x03\x03H", {EntryInt, EntryAx, Lit("\x05\x05\x03\x03"), EntryCategory}},

    // Only for C, after the register rows: CMOS locations and far calls.
    {43, "CMOS DATA", {Lit("CMOS")}},
    {44, "CMOS 8086/88", {Lit("CMOS")}},
    {45, "CMOS 80C86/88", {Lit("CMOS")}},
    {46, "CMOS \x03\x03\x03\x03H", {Lit("R\x03\x03\x03\x03"), EntryCategory}},
    {47, "CMOS \x03\x03H-\x03\x03H", {Lit("R\x03\x03\x03\x03"), EntryCategory}},
    {48, "CMOS \x03\x03H", {Lit("R\x03\x03"), EntryCategory}},
    {49, "CMOS", {Lit("CMOS")}},
    {50, "CALL XXXXH:XXXXH\"", {Lit("@xxxxxxxx")}},
    {51, "CALL XXXXH:XXXXH", {Lit("FAR CALLS")}},
    {52,
     "CALL \x03\x03\x03\x03H:\x03\x03\x03\x03H",
     {Lit("@\x03\x03\x03\x03\x03\x03\x03\x03"), EntryCategory}},

    // Group @: far-call entry points.
    {53, "@XXXXH:XXXXH\"", {Lit("@xxxxxxxx")}},
    {54, "@XXXXH:XXXXH", {Lit("FAR CALLS")}},
    {55,
     "@\x03\x03\x03\x03H:\x03\x03\x03\x03H",
     {Lit("@\x03\x03\x03\x03\x03\x03\x03\x03"), EntryCategory}},

    // Group M: memory addresses and model-specific registers.
    {56, "MEM \x06\x06\x06\x06H:xxxxH", {Lit("MEMORY")}},
    {57,
     "MEM \x03\x03\x03\x03H:\x03\x03\x03\x03H",
     {Lit("M\x03\x03\x03\x03\x03\x03\x03\x03"), EntryCategory}},
    {58,
     "MEM \x03\x03\x03\x03\x03\x03\x03\x03H",
     {Lit("M\x03\x03\x03\x03\x03\x03\x03\x03"), EntryCategory}},
    {59,
     "MSR \x03\x03\x03\x03\x03\x03\x03\x03H",
     {Lit("S\x03\x03\x03\x03\x03\x03\x03\x03"), EntryCategory}},

    // Group P: I/O ports.
    {60, "PORT ACCESS", {Lit("PORTS")}},
    {61,
     "PORT \x03\x03\x03\x03H-\x03\x03\x03\x03H",
     {Lit("P\x03\x03\x03\x03\x03\x03\x03\x03"), EntryCategory}},
    {62,
     "PORT \x03\x03\x03\x03H-\x03\x03\x03H",
     {Lit("P\x03\x03\x03\x03\x03\x03\x03 "), EntryCategory}},  // the template ends with a space
    {63, "PORT \x03\x03\x03\x03H-????H", {Lit("P\x03\x03\x03\x03????"), EntryCategory}},
    {64, "PORT \x03\x03\x03\x03H", {Lit("P\x03\x03\x03\x03"), EntryCategory}},
};
static_assert(std::size(kRows) == 64);

// Whether filling the row's literal template parts element by element, as MatchReference
// does, always finds a slot where the pattern needs one: the row then raises none of the
// pattern errors (1) to (3) for an entry context without slot bytes.
constexpr bool FillsWithoutPatternErrors(const ReferenceRow& row) {
  std::array<char, Text255::kMax> key{};
  std::size_t size = 0;
  for (const TemplatePart& part : row.Key) {
    if (part.part != KeyPart::kText) continue;
    for (char c : part.text) {
      if (size < key.size()) key[size++] = c;
    }
  }
  for (std::size_t j = 0; j < row.Pattern.size();) {
    char slot = 0;
    bool required = true;
    std::size_t width = 2;
    switch (row.Pattern[j]) {
      case '\x06':
        required = false;
        [[fallthrough]];
      case '\x03':
        slot = '\x03';
        width = 1;
        break;
      case '\x07':
        required = false;
        [[fallthrough]];
      case '\x04':
        slot = '\x04';
        break;
      case '\x08':
        required = false;
        [[fallthrough]];
      case '\x05':
        slot = '\x05';
        break;
      default:
        width = 1;
    }
    if (slot != 0) {
      std::size_t s = 0;
      while (s < size && key[s] != slot) ++s;
      if (s == size && required) return false;
      for (std::size_t c = 0; c < width && s + c < size; ++c) key[s + c] = '.';
    }
    j += width;
  }
  return true;
}

constexpr bool AllRowsFillWithoutPatternErrors() {
  for (const ReferenceRow& row : kRows) {
    if (!row.Skip && !FillsWithoutPatternErrors(row)) return false;
  }
  return true;
}
// Marking passes over a row whose pattern does not match, its key left aside, without
// building its template; that is only sound while no row can fail for want of a slot.
static_assert(AllRowsFillWithoutPatternErrors());

// Whether the pattern element compares a line character with itself and touches neither the
// key nor the working pattern.
constexpr bool IsPlainLiteral(char element) {
  const unsigned char e = static_cast<unsigned char>(element);
  return (e < 0x03 || e > 0x08) && element != 'X' && element != 'H' && element != 'L' &&
         element != '"';
}

// The group of rows `first` to `last` (counted from 1, as in the table) with the plain
// literal text that all their patterns start with.
constexpr RowGroup MakeGroup(int first, int last) {
  const std::span<const ReferenceRow> rows =
      std::span<const ReferenceRow>(kRows).subspan(first - 1, last - first + 1);
  std::string_view lead = rows[0].Pattern;
  for (const ReferenceRow& row : rows) {
    std::size_t n = 0;
    while (n < lead.size() && n < row.Pattern.size() && lead[n] == row.Pattern[n] &&
           IsPlainLiteral(lead[n])) {
      ++n;
    }
    lead = lead.substr(0, n);
  }
  return {rows, lead};
}

constexpr std::array<RowGroup, 256> MakeGroups() {
  std::array<RowGroup, 256> groups{};
  groups['I'] = MakeGroup(1, 23);
  groups['A'] = MakeGroup(24, 37);
  for (unsigned char c : std::string_view("BDEFGSV")) groups[c] = MakeGroup(38, 42);
  groups['C'] = MakeGroup(38, 52);
  groups['@'] = MakeGroup(53, 55);
  groups['M'] = MakeGroup(56, 59);
  groups['P'] = MakeGroup(60, 64);
  return groups;
}
constexpr std::array<RowGroup, 256> kGroups = MakeGroups();

// The compiled form of the groups.

using compiled::kFilterOffsets;
using compiled::kMaxRows;
using compiled::kMaxSteps;
using compiled::RowSet;
using compiled::Step;

constexpr bool IsHexOrX(unsigned char mapped) {
  return (mapped >= '0' && mapped <= '9') || (mapped >= 'A' && mapped <= 'F') || mapped == 'X';
}

// The bits of kAccepts: four for the digit element and for X, H and L, then one for each
// other character (as mapped) that the table's patterns hold.
enum AcceptBit : std::uint8_t { kHexOrX, kXHL, kHX, kLX, kFirstLiteral };

constexpr bool IsCode(unsigned char e) { return e >= 0x03 && e <= 0x08; }
constexpr bool IsLiteralElement(unsigned char e) {
  return !IsCode(e) && e != 'X' && e != 'H' && e != 'L';
}

struct Literals {
  std::array<unsigned char, 64 - kFirstLiteral> mapped{};
  std::size_t count = 0;

  constexpr std::size_t Find(unsigned char m) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (mapped[i] == m) return i;
    }
    return count;
  }
};

// The mapped forms of the literal elements of every pattern, each once.
constexpr Literals CollectLiterals() {
  Literals literals;
  for (const ReferenceRow& row : kRows) {
    for (std::size_t j = 0; j < row.Pattern.size(); ++j) {
      const auto e = static_cast<unsigned char>(row.Pattern[j]);
      if (!IsLiteralElement(e)) continue;
      const unsigned char m = UpperTable[e];
      if (literals.Find(m) == literals.count) {
        if (literals.count == literals.mapped.size()) throw "too many literal characters";
        literals.mapped[literals.count++] = m;
      }
    }
  }
  return literals;
}
constexpr Literals kLiterals = CollectLiterals();

constexpr std::array<std::uint64_t, 256> MakeAccepts() {
  std::array<std::uint64_t, 256> accepts{};
  for (int c = 0; c < 256; ++c) {
    const unsigned char m = UpperTable[c];
    std::uint64_t bits = 0;
    if (IsHexOrX(m)) bits |= std::uint64_t{1} << kHexOrX;
    if (m == 'X' || m == 'H' || m == 'L') bits |= std::uint64_t{1} << kXHL;
    if (m == 'H' || m == 'X') bits |= std::uint64_t{1} << kHX;
    if (m == 'L' || m == 'X') bits |= std::uint64_t{1} << kLX;
    const std::size_t literal = kLiterals.Find(m);
    if (literal < kLiterals.count) bits |= std::uint64_t{1} << (kFirstLiteral + literal);
    accepts[c] = bits;
  }
  return accepts;
}

constexpr std::array<std::uint64_t, 256> kAcceptTable = MakeAccepts();

// A set of character codes.
struct CharSet {
  std::array<std::uint64_t, 4> bits{};

  constexpr void Add(int c) { bits[c / 64] |= std::uint64_t{1} << (c % 64); }
  constexpr bool Has(int c) const { return (bits[c / 64] >> (c % 64) & 1) != 0; }
  constexpr CharSet& operator|=(const CharSet& other) {
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] |= other.bits[i];
    return *this;
  }
};

// For each bit of kAcceptTable, the characters that have it.
constexpr std::array<CharSet, 64> MakeAcceptSets() {
  std::array<CharSet, 64> sets{};
  for (int c = 0; c < 256; ++c) {
    for (std::size_t bit = 0; bit < 64; ++bit) {
      if ((kAcceptTable[c] >> bit & 1) != 0) sets[bit].Add(c);
    }
  }
  return sets;
}
constexpr std::array<CharSet, 64> kAcceptSets = MakeAcceptSets();

// The characters that may be the first, or the second, character of a register name of the
// kind.
constexpr CharSet RegisterCharacters(bool byte_kind, bool second) {
  const register_names::Table& table = byte_kind ? register_names::kByte : register_names::kWord;
  std::uint32_t seconds = 0;
  for (std::uint32_t bits : table) seconds |= bits;
  CharSet set;
  for (int c = 0; c < 256; ++c) {
    const unsigned char m = UpperTable[c];
    const bool yes =
        second ? m >= 'A' && m <= 'Z' && (seconds >> (m - 'A') & 1) != 0 : table[m] != 0;
    if (yes) set.Add(c);
  }
  return set;
}
constexpr CharSet kWordRegisterFirsts = RegisterCharacters(false, false);
constexpr CharSet kWordRegisterSeconds = RegisterCharacters(false, true);
constexpr CharSet kByteRegisterFirsts = RegisterCharacters(true, false);
constexpr CharSet kByteRegisterSeconds = RegisterCharacters(true, true);

// A pattern as steps, element by element as MatchesIgnoringKey walks it.
constexpr compiled::Row CompileRow(std::string_view pattern) {
  compiled::Row row;
  for (std::size_t j = 0; j < pattern.size();) {
    if (row.count == kMaxSteps) throw "pattern too long";
    Step& step = row.steps[row.count++];
    const auto e = static_cast<unsigned char>(pattern[j]);
    const char code = pattern[j];
    switch (e) {
      case 0x03:
      case 0x06:
        step = {Step::kOne, kHexOrX, code};
        j += 1;
        break;
      case 0x04:
      case 0x07:
        step = {Step::kRegister, 0, code};
        j += 2;
        break;
      case 0x05:
      case 0x08:
        step = {Step::kByteRegister, 0, code};
        j += 2;
        break;
      case 'X':
        step = {Step::kOne, kXHL, code};
        j += 1;
        break;
      case 'H':
        step = {Step::kOptional, kHX, code};
        j += 1;
        break;
      case 'L':
        step = {Step::kOne, kLX, code};
        j += 1;
        break;
      default:
        step = {Step::kOne,
                static_cast<std::uint8_t>(kFirstLiteral + kLiterals.Find(UpperTable[e])), code};
        j += 1;
    }
  }
  return row;
}

// Which characters the rows may accept at the first offsets after the group's letter: every
// way through the pattern is followed (an H taken or dropped, whatever came before), and once
// a way has reached the pattern's end every character is accepted.
constexpr void AddMayAccept(const compiled::Row& row, RowSet bit, compiled::Group& group) {
  // State 2i: before step i; 2i + 1: at the second character of register step i.
  constexpr std::size_t kStates = 2 * (kMaxSteps + 1);
  std::array<bool, kStates> states{};
  auto close = [&row](std::array<bool, kStates>& set) {
    for (std::size_t i = 0; i < row.count; ++i) {
      if (set[2 * i] && row.steps[i].kind == Step::kOptional) set[2 * (i + 1)] = true;
    }
  };
  states[0] = true;
  close(states);
  for (std::size_t offset = 0; offset <= compiled::kFilterDepth; ++offset) {
    if (offset > 0) {
      CharSet accepted;
      for (std::size_t state = 0; state < kStates; ++state) {
        if (!states[state]) continue;
        const std::size_t i = state / 2;
        if (i == row.count) {
          for (std::uint64_t& bits : accepted.bits) bits = ~std::uint64_t{0};
          continue;
        }
        const Step step = row.steps[i];
        const bool byte_kind = step.kind == Step::kByteRegister;
        if (state % 2 == 1) {
          accepted |= byte_kind ? kByteRegisterSeconds : kWordRegisterSeconds;
        } else if (step.kind == Step::kRegister || byte_kind) {
          accepted |= byte_kind ? kByteRegisterFirsts : kWordRegisterFirsts;
        } else {
          accepted |= kAcceptSets[step.accepts];
        }
      }
      for (int c = 0; c < 256; ++c) {
        if (accepted.Has(c)) group.may_accept[offset - 1][c] |= bit;
      }
    }
    // Every state moves on by one character.
    std::array<bool, kStates> next{};
    for (std::size_t state = 0; state < kStates; ++state) {
      if (!states[state]) continue;
      const std::size_t i = state / 2;
      if (i == row.count) {
        next[state] = true;
      } else if (state % 2 == 0 && (row.steps[i].kind == Step::kRegister ||
                                    row.steps[i].kind == Step::kByteRegister)) {
        next[state + 1] = true;
      } else {
        next[2 * (i + 1)] = true;
      }
    }
    close(next);
    states = next;
  }
}

// Where the steps of `row` put their characters in the key, as MatchReference fills the slots
// of the template: each slot step takes the first slot of its kind that is left. Only the
// literal parts hold slots (the entries whose parts hold some are marked the long way).
constexpr void PlanFills(const ReferenceRow& row, compiled::Row& steps) {
  std::array<char, Text255::kMax> key{};
  std::array<std::uint8_t, Text255::kMax> part_of{};
  std::array<std::uint8_t, Text255::kMax> offset_of{};
  std::size_t size = 0;
  for (std::size_t p = 0; p < row.Key.size(); ++p) {
    if (row.Key[p].part != KeyPart::kText) continue;
    for (std::size_t o = 0; o < row.Key[p].text.size(); ++o) {
      key[size] = row.Key[p].text[o];
      part_of[size] = static_cast<std::uint8_t>(p);
      offset_of[size] = static_cast<std::uint8_t>(o);
      ++size;
    }
  }
  for (std::size_t p = 0; p < row.Key.size(); ++p) {
    steps.parts[p] = row.Key[p].part;
    const std::string_view text = row.Key[p].text;
    if (text.size() > steps.texts[p].bytes.size()) throw "a literal template part too long";
    for (std::size_t o = 0; o < text.size(); ++o) steps.texts[p].bytes[o] = text[o];
    steps.texts[p].size = static_cast<std::uint8_t>(text.size());
  }
  std::array<std::size_t, 3> cursors{};
  for (std::size_t i = 0; i < steps.count; ++i) {
    const char code = steps.steps[i].code;
    const char slot = code == '\x03' || code == '\x06'   ? '\x03'
                      : code == '\x04' || code == '\x07' ? '\x04'
                      : code == '\x05' || code == '\x08' ? '\x05'
                                                         : '\0';
    if (slot == '\0') continue;
    std::size_t& cursor = cursors[static_cast<std::size_t>(slot - '\x03')];
    while (cursor < size && key[cursor] != slot) ++cursor;
    if (cursor == size) continue;  // an optional step with no slot left
    const std::uint8_t width = slot == '\x03' ? 1 : 2;
    if (width == 2 && (cursor + 1 >= size || part_of[cursor + 1] != part_of[cursor])) {
      throw "a register slot split between parts";
    }
    steps.fills[steps.fill_count++] = {static_cast<std::uint8_t>(i), part_of[cursor],
                                       offset_of[cursor], width};
    for (std::size_t c = 0; c < width; ++c) key[cursor + c] = '.';
    ++cursor;
  }
  steps.fills_every_slot = true;
  for (std::size_t c = 0; c < size; ++c) {
    if (key[c] == '\x03' || key[c] == '\x04' || key[c] == '\x05') steps.fills_every_slot = false;
  }
}

constexpr compiled::Group CompileGroup(int first, int last) {
  compiled::Group group;
  group.rows = std::span<const ReferenceRow>(kRows).subspan(first - 1, last - first + 1);
  const std::size_t count = group.rows.size();
  if (count > kMaxRows) throw "group too large";
  for (std::size_t r = 0; r < count; ++r) {
    group.compiled[r] = CompileRow(group.rows[r].Pattern);
    PlanFills(group.rows[r], group.compiled[r]);
    group.all |= RowSet{1} << r;
    // The fewest line characters that a match of the row takes.
    std::size_t fewest = 0;
    for (std::size_t i = 0; i < group.compiled[r].count; ++i) {
      const Step::Kind kind = group.compiled[r].steps[i].kind;
      fewest += kind == Step::kOptional ? 0 : kind == Step::kOne ? 1 : 2;
    }
    if (fewest <= kFilterOffsets) throw "a row shorter than the filter";
  }
  for (std::size_t r = 0; r < count; ++r) {
    const compiled::Row& a = group.compiled[r];
    for (std::size_t s = 0; s < count; ++s) {
      const compiled::Row& b = group.compiled[s];
      std::size_t n = 0;
      while (n < a.count && n < b.count && a.steps[n] == b.steps[n]) ++n;
      group.shared[r][s] = static_cast<std::uint8_t>(n);
      for (std::size_t k = 0; k <= n; ++k) group.sharing[r][k] |= RowSet{1} << s;
    }
    AddMayAccept(a, RowSet{1} << r, group);
  }
  return group;
}

// One constant each, so that no single evaluation at compile time grows large.
constexpr compiled::Group kGroupI = CompileGroup(1, 23);
constexpr compiled::Group kGroupA = CompileGroup(24, 37);
constexpr compiled::Group kGroupRegister = CompileGroup(38, 42);
constexpr compiled::Group kGroupC = CompileGroup(38, 52);
constexpr compiled::Group kGroupAt = CompileGroup(53, 55);
constexpr compiled::Group kGroupM = CompileGroup(56, 59);
constexpr compiled::Group kGroupP = CompileGroup(60, 64);
constexpr std::array<const compiled::Group*, 7> kCompiled = {
    &kGroupI, &kGroupA, &kGroupRegister, &kGroupC, &kGroupAt, &kGroupM, &kGroupP,
};

// For each character code, 1 + the index of its group in kCompiled, or 0.
constexpr std::array<std::uint8_t, 256> MakeGroupIndex() {
  std::array<std::uint8_t, 256> index{};
  for (int c = 0; c < 256; ++c) {
    const unsigned char m = UpperTable[c];
    std::uint8_t g = 0;
    if (m == 'I') g = 1;
    if (m == 'A') g = 2;
    if (std::string_view("BDEFGSV").find(static_cast<char>(m)) != std::string_view::npos) g = 3;
    if (m == 'C') g = 4;
    if (m == '@') g = 5;
    if (m == 'M') g = 6;
    if (m == 'P') g = 7;
    index[c] = g;
  }
  return index;
}
constexpr std::array<std::uint8_t, 256> kGroupIndex = MakeGroupIndex();

// The compiled groups hold the same rows as the groups the table defines.
constexpr bool CompiledGroupsAgree() {
  for (int c = 0; c < 256; ++c) {
    const std::span<const ReferenceRow> rows = kGroups[UpperTable[c]].Rows;
    const std::uint8_t g = kGroupIndex[c];
    if (IsGroupLetter(UpperTable[c]) != (g != 0)) return false;
    if (g == 0 ? !rows.empty()
               : rows.data() != kCompiled[g - 1]->rows.data() ||
                     rows.size() != kCompiled[g - 1]->rows.size()) {
      return false;
    }
  }
  return true;
}
static_assert(CompiledGroupsAgree());

// The letters of each lead of the block scan's tables, as mapped.
constexpr std::array<std::string_view, 8> kLeadLetters = {"I", "A", "BDEFG", "SV",
                                                          "C", "@", "M",     "P"};

constexpr compiled::LeadTables MakeLeadTables() {
  compiled::LeadTables tables;
  for (std::size_t b = 0; b < kLeadLetters.size(); ++b) {
    const auto bit = static_cast<std::uint8_t>(1U << b);
    const compiled::Group& group =
        *kCompiled[kGroupIndex[static_cast<unsigned char>(kLeadLetters[b][0])] - 1];
    for (int c = 0; c < 256; ++c) {
      const bool lead =
          kLeadLetters[b].find(static_cast<char>(UpperTable[c])) != std::string_view::npos;
      const bool accepted[3] = {lead, group.may_accept[0][c] != 0, group.may_accept[1][c] != 0};
      for (std::size_t k = 0; k < 3; ++k) {
        if (!accepted[k]) continue;
        tables.high[k][c >> 4] |= bit;
        tables.low[k][c & 15] |= bit;
      }
    }
  }
  return tables;
}
constexpr compiled::LeadTables kLeadTableValues = MakeLeadTables();

// The letters' tables are exact: a character has a lead just when it begins a group of rows,
// and only the leads of its own group.
constexpr bool LeadLettersExact() {
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t leads = kLeadTableValues.high[0][c >> 4] & kLeadTableValues.low[0][c & 15];
    if ((leads != 0) != (kGroupIndex[c] != 0)) return false;
    for (std::size_t b = 0; b < kLeadLetters.size(); ++b) {
      if ((leads >> b & 1) != 0 &&
          kGroupIndex[static_cast<unsigned char>(kLeadLetters[b][0])] != kGroupIndex[c]) {
        return false;
      }
    }
  }
  return true;
}
static_assert(LeadLettersExact());

}  // namespace

std::span<const ReferenceRow> ReferenceTable() { return kRows; }

const RowGroup& ReferenceGroup(unsigned char mapped) { return kGroups[mapped]; }

namespace compiled {

constinit const std::array<std::uint64_t, 256> kAccepts = kAcceptTable;

constinit const std::array<const Group*, 256> kGroupOf = [] {
  std::array<const Group*, 256> groups{};
  for (int c = 0; c < 256; ++c) {
    if (kGroupIndex[c] != 0) groups[c] = kCompiled[kGroupIndex[c] - 1];
  }
  return groups;
}();

constinit const LeadTables kLeadTables = kLeadTableValues;

}  // namespace compiled

constinit const std::size_t kLongestTemplateText = [] {
  std::size_t longest = 0;
  for (const ReferenceRow& row : kRows) {
    std::size_t text = 0;
    for (const TemplatePart& part : row.Key) text += part.text.size();
    longest = text > longest ? text : longest;
  }
  return longest;
}();

std::size_t BuildKeyTemplate(const std::array<TemplatePart, 4>& key, const EntryContext& entry,
                             std::array<char, Text255::kMax>& out) {
  std::array<std::size_t, 4> starts;
  return BuildKeyTemplate(key, entry, out, starts);
}

std::size_t BuildKeyTemplate(const std::array<TemplatePart, 4>& key, const EntryContext& entry,
                             std::span<char, Text255::kMax> out,
                             std::array<std::size_t, 4>& starts) {
  std::size_t size = 0;
  const auto append = [&out, &size](std::string_view text) {
    size += text.copy(out.data() + size, out.size() - size);
  };
  for (std::size_t p = 0; p < key.size(); ++p) {
    const TemplatePart& part = key[p];
    starts[p] = size;
    switch (part.part) {
      case KeyPart::kText:
        append(part.text);
        break;
      case KeyPart::kEntryInt:
        append(entry.EntryInt.view());
        break;
      case KeyPart::kEntryAx:
        append(entry.EntryAx.view());
        break;
      case KeyPart::kAhOfEntryAx:
        append(entry.EntryAx.view().substr(0, 2));
        break;
      case KeyPart::kEntryCategory:
        append(entry.EntryCategory.view());
        break;
    }
  }
  return size;
}

void BuildKeyTemplate(const std::array<TemplatePart, 4>& key, const EntryContext& entry,
                      std::string& out) {
  std::array<char, Text255::kMax> chars;
  out.assign(chars.data(), BuildKeyTemplate(key, entry, chars));
}

}  // namespace wrenbic
