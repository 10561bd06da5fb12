#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/text255.h"
#include "text/text_hash.h"

namespace wrenbic {

// The case-blind form of every character code: a-z to A-Z, and the lower-case Cyrillic
// letters of code page 866 (0xA0-0xAF, 0xE0-0xEF) to their capitals (0x80-0x8F, 0x90-0x9F).
// Every other code maps to itself. Built at compile time, so it exists before anything runs.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    int u = c;
    if (c >= 0x61 && c <= 0x7A) u = c - 0x20;
    if (c >= 0xA0 && c <= 0xAF) u = c - 0x20;
    if (c >= 0xE0 && c <= 0xEF) u = c - 0x50;
    t[c] = static_cast<unsigned char>(u);
  }
  return t;
}
inline constexpr std::array<unsigned char, 256> UpperTable = MakeUpperTable();

inline unsigned char UpperChar(unsigned char c) { return UpperTable[c]; }
inline char UpperChar(char c) {
  return static_cast<char>(UpperTable[static_cast<unsigned char>(c)]);
}

// The upper-case form of eight bytes taken as one word, when none of them is 0x80 or above:
// then only a-z change, which a few word operations find. False (and *out unchanged) when
// a byte is 0x80 or above.
inline bool UpperAsciiWord(std::uint64_t w, std::uint64_t* out) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  if ((w & kHigh) != 0) return false;
  const std::uint64_t from_a = w + 0x1F1F1F1F1F1F1F1Full;  // the high bit set from 'a' on
  const std::uint64_t past_z = w + 0x0505050505050505ull;  // the high bit set past 'z'
  *out = w - (((from_a ^ past_z) & kHigh) >> 2);
  return true;
}

// For a text of at most sixteen characters, none of them 0x80 or above: writes its
// upper-case form to `out`, which must have room for sixteen bytes (those past the text may
// be overwritten), sets *words to that form's words and gives true. Gives false, and writes
// nothing, for any other text.
inline bool UpperShortPlain(std::string_view text, char* out, TextWords* words) {
  if (text.size() > 16) return false;
  TextWords w = WordsOf(text);
  if (!UpperAsciiWord(w.head, &w.head) || !UpperAsciiWord(w.tail, &w.tail)) return false;
  std::memcpy(out, &w.head, 8);
  if (text.size() > 8) std::memcpy(out + text.size() - 8, &w.tail, 8);
  *words = w;
  return true;
}

// A copy of s with every character replaced by its UpperTable entry.
std::string UpperCopy(std::string_view s);
inline Text255 UpperCopy(const Text255& s) { return Text255(UpperCopy(s.view())); }
// Upper-cases s in place.
void UpperInPlace(std::string& s);

}  // namespace wrenbic
