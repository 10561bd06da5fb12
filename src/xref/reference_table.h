#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "text/upper_case.h"
#include "xref/mark_context.h"
#include "xref/pattern.h"

namespace wrenbic {

// Where one part of a key template comes from: literal bytes (slots 0x03, 0x04 and 0x05
// among them) or a part of the entry context of the line being marked.
enum class KeyPart : std::uint8_t {
  kText,           // the part's literal bytes
  kEntryInt,       // the entry's interrupt number
  kEntryAx,        // the entry's AH and AL
  kAhOfEntryAx,    // the first two characters of the entry's AH and AL
  kEntryCategory,  // the entry's category character
};

struct TemplatePart {
  KeyPart part = KeyPart::kText;
  std::string_view text;  // the bytes of a kText part
};

// One row of the reference table: a pattern with the template of the key it links to, or a
// phrase that is passed over so that it is not linked.
struct ReferenceRow {
  int Number = 0;                   // the row's place in the table, from 1
  std::string_view Pattern;         // the pattern, or a skip row's phrase
  std::array<TemplatePart, 4> Key;  // the template as the concatenation of its parts
  bool Skip = false;                // a skip row: the phrase is passed over
};

// All 64 rows in their order. Every link row's literal template parts hold a slot for each
// 0x03, 0x04 and 0x05 element of its pattern (checked when the table is compiled), so a row
// fails wherever its pattern fails with the key left aside (MatchesIgnoringKey).
std::span<const ReferenceRow> ReferenceTable();

// The rows tried at one position, in their order.
struct RowGroup {
  std::span<const ReferenceRow> Rows;
  std::string_view Lead;  // plain literal text that every pattern of the group starts with
};

// Whether rows are tried at a position whose mapped character is `mapped` (when a word starts
// there): the letters of the groups below.
constexpr bool IsGroupLetter(unsigned char mapped) {
  return std::string_view("IABCDEFGSV@MP").find(static_cast<char>(mapped)) !=
         std::string_view::npos;
}

// The rows tried at a position whose character, mapped through UpperChar, is `mapped`: the
// group of I, of A, of the register letters (B C D E F G S V; C adds the CMOS and far-call
// rows), of @, M or P. No rows for every other character.
const RowGroup& ReferenceGroup(unsigned char mapped);

// The rows of one group in the form in which marking tries them quickly. Matching is
// deterministic, so two rows whose patterns begin with the same steps reach the same place in
// the line after those steps: when a row fails at step k, every row that shares its first
// k + 1 steps fails there too and is passed over, and the next row resumes after the steps
// it shares with the one tried before. Before any row is tried, the first characters after
// the group's letter rule out the rows that cannot accept them.
namespace compiled {

inline constexpr std::size_t kMaxRows = 32;   // rows of a group; RowSet has a bit for each
inline constexpr std::size_t kMaxSteps = 32;  // steps of a pattern
inline constexpr std::size_t kFilterOffsets = 3;
// The offsets after the group's letter whose characters may_accept tells about: beyond the
// first kFilterOffsets they narrow the rows to try once a group's letter has passed those.
inline constexpr std::size_t kFilterDepth = 8;
using RowSet = std::uint32_t;  // bit r: row r of the group

// One element of a pattern as the line sees it: one character that must be accepted, one
// that may be (an H, dropped when it is not there), or the two characters of a register name.
struct Step {
  enum Kind : std::uint8_t { kOne, kOptional, kRegister, kByteRegister };
  Kind kind = kOne;
  std::uint8_t accepts = 0;  // for kOne and kOptional: the bit of kAccepts that says which
  char code = 0;             // the pattern element (the first code of a register pair)
  // Two steps are alike when they accept the same characters, whatever they fill.
  friend constexpr bool operator==(const Step& a, const Step& b) {
    return a.kind == b.kind && a.accepts == b.accepts;
  }
};

// Where the characters that step `step` matched go in the key: at `offset` of the key
// template's part `part` (one character, or two for a register), for an entry whose texts
// add no slots to the templates and are not cut (as for the rows that Quick() passes over).
struct Fill {
  std::uint8_t step = 0;
  std::uint8_t part = 0;
  std::uint8_t offset = 0;
  std::uint8_t width = 0;
};

struct Row {
  std::array<Step, kMaxSteps> steps{};
  std::size_t count = 0;
  std::array<Fill, kMaxSteps> fills{};  // in the order in which the steps fill the key
  std::size_t fill_count = 0;
  bool fills_every_slot = false;  // no slot of the template is left once the steps matched
  // The row's key template: its parts, and the literal text of each (with room to be copied
  // in one move), as BuildShortKeyTemplate takes them.
  std::array<KeyPart, 4> parts{};
  std::array<EntryContext::ShortText, 4> texts{};
};

struct Group {
  std::span<const ReferenceRow> rows;  // the table's rows, in their order
  std::array<Row, kMaxRows> compiled{};
  RowSet all = 0;
  // shared[r][s]: the number of leading steps that rows r and s have in common.
  std::array<std::array<std::uint8_t, kMaxRows>, kMaxRows> shared{};
  // sharing[r][k]: the rows that share at least their first k steps with row r.
  std::array<std::array<RowSet, kMaxSteps + 1>, kMaxRows> sharing{};
  // may_accept[k][c]: the rows that may accept the character c at k + 1 characters after the
  // group's letter (every character, once the row may have ended). Every row takes more than
  // kFilterOffsets characters of the line.
  std::array<std::array<RowSet, 256>, kFilterDepth> may_accept{};
};

// The rows of `group` that the characters after its letter at s[0] allow: every row that may
// match there, and a few more. Reads s[1] to s[kFilterDepth]; where those lie past the line
// they may hold anything, as no row that needs them can match there.
inline RowSet RowsAllowed(const Group& group, const unsigned char* s) {
  RowSet rows = group.may_accept[0][s[1]];
  for (std::size_t k = 1; k < kFilterDepth; ++k) rows &= group.may_accept[k][s[k + 1]];
  return rows;
}

// For each character code, a bit for each kind of one-character step that accepts it.
extern const std::array<std::uint64_t, 256> kAccepts;

// The block scan's tables for telling, 32 characters at once, where rows may start: a
// character's classes are those of its high half (upper four bits) and'ed with those of its
// low half, bit b of high[k] and low[k] for lead b. Leads are the letters of the groups, the
// register letters split in two so that each lead's set of letters is exact: I, A, B D E F G,
// S V, C, @, M and P. high[0] and low[0] hold the leads' letters (in either case); high[k] and
// low[k] for k = 1, 2 hold, as far as two such tables can, the characters that a row of the
// lead's group may accept k characters after its letter (every one of them, and a few more).
struct LeadTables {
  std::array<std::array<std::uint8_t, 16>, 3> high{};
  std::array<std::array<std::uint8_t, 16>, 3> low{};
};
extern const LeadTables kLeadTables;

// The compiled group tried at a position holding the character c (not mapped: both cases
// lead to the same group), or nullptr.
extern const std::array<const Group*, 256> kGroupOf;
inline const Group* GroupAt(unsigned char c) { return kGroupOf[c]; }

// Walks the steps of `row` from step `from` on; at[i] is the line position that step i is
// compared with, at[from] given. Returns the number of the step that failed (at[0] to that
// step's at[] filled), or row.count when every step matched.
inline std::size_t Walk(const Row& row, std::size_t from, std::string_view line, std::size_t* at) {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  std::size_t pos = at[from];
  for (std::size_t i = from; i < row.count; ++i) {
    const Step& step = row.steps[i];
    // Most steps take one character: they are tested first.
    if (step.kind == Step::kOne) [[likely]] {
      if (pos >= n || (kAccepts[s[pos]] >> step.accepts & 1) == 0) return i;
      ++pos;
    } else if (step.kind == Step::kOptional) {
      if (pos < n && (kAccepts[s[pos]] >> step.accepts & 1) != 0) ++pos;
    } else {
      if (pos + 1 >= n || !IsRegisterName(step.kind == Step::kByteRegister, UpperTable[s[pos]],
                                          UpperTable[s[pos + 1]])) {
        return i;
      }
      pos += 2;
    }
    at[i + 1] = pos;
  }
  return row.count;
}

}  // namespace compiled

// The most literal bytes that a row's key template holds.
extern const std::size_t kLongestTemplateText;

// Whether every key template built for `entry` keeps all its bytes, none cut off at 255
// characters (a template takes each part of the entry once at most).
inline bool TemplatesFitUncut(const EntryContext& entry) {
  return entry.EntryInt.size() + entry.EntryAx.size() + entry.EntryCategory.size() +
             kLongestTemplateText <=
         Text255::kMax;
}

// The key template of `key` for the entry being marked, cut to 255 characters, into `out`;
// returns its length.
std::size_t BuildKeyTemplate(const std::array<TemplatePart, 4>& key, const EntryContext& entry,
                             std::array<char, Text255::kMax>& out);
// The same, with where each of the template's parts begins in `out`.
std::size_t BuildKeyTemplate(const std::array<TemplatePart, 4>& key, const EntryContext& entry,
                             std::span<char, Text255::kMax> out,
                             std::array<std::size_t, 4>& starts);
// The same for a row's compiled template and an entry whose parts are short
// (entry.ShortParts) and leave the template uncut (TemplatesFitUncut): `out` takes up to 16
// bytes past the template.
inline std::size_t BuildShortKeyTemplate(const compiled::Row& row, const EntryContext& entry,
                                         std::array<char, Text255::kMax + 16>& out,
                                         std::array<std::size_t, 4>& starts) {
  std::size_t size = 0;
  for (std::size_t p = 0; p < row.parts.size(); ++p) {
    const EntryContext::ShortText& text = row.parts[p] == KeyPart::kText
                                              ? row.texts[p]
                                              : entry.Parts[static_cast<std::size_t>(row.parts[p])];
    starts[p] = size;
    std::memcpy(out.data() + size, text.bytes.data(), text.bytes.size());
    size += text.size;
  }
  return size;
}
// The same into a string (whose room is reused from call to call).
void BuildKeyTemplate(const std::array<TemplatePart, 4>& key, const EntryContext& entry,
                      std::string& out);

}  // namespace wrenbic
