#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "help/topic_body.h"

// The block scan of link marking: which of up to 64 characters of a line need a closer look,
// found for all of them at once.
namespace wrenbic::line_scan {

// A word character is one whose mapped form (UpperChar) is a digit or a letter A-Z, which are
// just the characters 0-9, A-Z and a-z. The group letters, those that begin a group of rows
// of the reference table, are A-G, I, M, P, S, V in either case, and "@".
// (Looked up: the marker asks at every group letter.)
inline constexpr std::array<bool, 256> kWordCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  }
  return table;
}();
constexpr bool IsWordCharacter(unsigned char c) { return kWordCharacters[c]; }
constexpr bool IsGroupLetter(unsigned char c) {
  const unsigned char lower = c | 0x20;
  return (lower >= 'a' && lower <= 'g') || lower == 'i' || lower == 'm' || lower == 'p' ||
         lower == 's' || lower == 'v' || c == '@';
}

// The classes of n characters (at most 64), a bit for each character from bit 0.
struct Classes {
  std::uint64_t word = 0;     // a word character
  std::uint64_t group = 0;    // a group letter
  std::uint64_t special = 0;  // a "#" or a LinkMark
  std::uint64_t marks = 0;    // a LinkMark

  friend bool operator==(const Classes&, const Classes&) = default;
};

// The scans read in blocks: up to this many characters after the n must be readable. What
// they hold does not matter.
inline constexpr std::size_t kReadPast = 34;

// Sixteen characters at a time where the processor has SSE2 (every x86-64), else one by one.
Classes ClassifyPortable(const unsigned char* s, std::size_t n);
// Thirty-two at a time; only where the processor has AVX2.
bool HasAvx2();
Classes ClassifyAvx2(const unsigned char* s, std::size_t n);

// The characters among the n at which marking has work: a LinkMark, a "#", and a group letter
// not right after a word character. `word_before`: whether the character before the first is
// a word character. `marks`: the LinkMarks among them.
std::uint64_t Events(const unsigned char* s, std::size_t n, bool word_before, std::uint64_t& marks);

// Fewer events for a marker that tries rows only where the characters after the group's
// letter allow them: a LinkMark, a "#", and a group letter (wherever it stands, right after
// a word character too: the caller looks at the word boundary) whose two next characters
// may continue a row of its group, as the reference table's compiled tables tell (with a few
// more). Where the processor has no AVX2, every group letter. `marks`: the LinkMarks.
// (Through the form this processor takes, chosen once.)
using LeadsScan = std::uint64_t (*)(const unsigned char* s, std::size_t n, std::uint64_t& marks);
extern const LeadsScan kLeadsScan;
inline std::uint64_t Leads(const unsigned char* s, std::size_t n, std::uint64_t& marks) {
  return kLeadsScan(s, n, marks);
}

}  // namespace wrenbic::line_scan
