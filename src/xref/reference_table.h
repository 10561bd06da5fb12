#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "xref/link_marker.h"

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

// The rows tried at a position whose character, mapped through UpperChar, is `mapped`: the
// group of I, of A, of the register letters (B C D E F G S V; C adds the CMOS and far-call
// rows), of @, M or P. No rows for every other character.
const RowGroup& ReferenceGroup(unsigned char mapped);

// The key template of `key` for the entry being marked, cut to 255 characters, into `out`
// (whose room is reused from call to call).
void BuildKeyTemplate(const std::array<TemplatePart, 4>& key, const EntryContext& entry,
                      std::string& out);

}  // namespace wrenbic
