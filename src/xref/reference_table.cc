#include "xref/reference_table.h"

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

}  // namespace

std::span<const ReferenceRow> ReferenceTable() { return kRows; }

const RowGroup& ReferenceGroup(unsigned char mapped) { return kGroups[mapped]; }

void BuildKeyTemplate(const std::array<TemplatePart, 4>& key, const EntryContext& entry,
                      std::string& out) {
  out.clear();
  for (const TemplatePart& part : key) {
    switch (part.part) {
      case KeyPart::kText:
        out.append(part.text);
        break;
      case KeyPart::kEntryInt:
        out.append(entry.EntryInt.view());
        break;
      case KeyPart::kEntryAx:
        out.append(entry.EntryAx.view());
        break;
      case KeyPart::kAhOfEntryAx:
        out.append(entry.EntryAx.view().substr(0, 2));
        break;
      case KeyPart::kEntryCategory:
        out.append(entry.EntryCategory.view());
        break;
    }
  }
  if (out.size() > Text255::kMax) out.resize(Text255::kMax);
}

}  // namespace wrenbic
