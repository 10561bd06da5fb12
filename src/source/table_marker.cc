#include "source/table_marker.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wrenbic {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::size_t FindTableWord(const char* text, std::size_t n) {
  // The only characters whose upper-case form is one of T, A, B, L, E are those letters in
  // either case, and setting bit 0x20 maps exactly those two to the lower-case letter.
  constexpr std::string_view kWord = "table";
  if (n < kWord.size()) return std::string_view::npos;
  const std::size_t last = n - kWord.size();  // the last position the word can stand at
  const auto matches_at = [&](std::size_t i) {
    for (std::size_t k = 0; k < kWord.size(); ++k) {
      if ((static_cast<unsigned char>(text[i + k]) | 0x20) != kWord[k]) return false;
    }
    return true;
  };
#if defined(__SSE2__)
  // Sixteen positions at a time, those where a T stands before an A.
  const __m128i bit = _mm_set1_epi8(0x20);
  const __m128i t = _mm_set1_epi8('t');
  const __m128i a = _mm_set1_epi8('a');
  for (std::size_t block = 0; block <= last; block += 16) {
    const char* at = text + block;
    const __m128i here = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), bit);
    const __m128i next =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), bit);
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, t), _mm_cmpeq_epi8(next, a))));
    while (mask != 0) {
      const std::size_t p = block + static_cast<std::size_t>(__builtin_ctz(mask));
      if (p > last) return std::string_view::npos;
      if (matches_at(p)) return p;
      mask &= mask - 1;
    }
  }
#else
  for (std::size_t i = 0; i <= last; ++i) {
    if (matches_at(i)) return i;
  }
#endif
  return std::string_view::npos;
}

std::optional<Text255> TableMarkerNumber(std::string_view line, std::size_t p) {
  // p is the 0-based position of "TABLE"; the number begins one character after its end
  // (that character itself is not looked at) and takes four or five characters.
  if (p == std::string_view::npos || p + 10 > line.size()) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(line[p + 6]);
  if (!IsDigit(first) &&
      std::string_view("CFMPR").find(static_cast<char>(first)) == std::string_view::npos) {
    return std::nullopt;
  }
  if (!IsDigit(static_cast<unsigned char>(line[p + 7])) ||
      !IsDigit(static_cast<unsigned char>(line[p + 8])) ||
      !IsDigit(static_cast<unsigned char>(line[p + 9]))) {
    return std::nullopt;
  }
  // Newer releases number their tables with five characters ("Table 01680", "Table P0001").
  const std::size_t length =
      p + 10 < line.size() && IsDigit(static_cast<unsigned char>(line[p + 10])) ? 5 : 4;
  return Text255(line.substr(p + 6, length));
}

std::optional<Text255> TableMarkerNumber(const Text255& line) {
  char padded[Text255::kMax + kTableWordSlack] = {};
  std::memcpy(padded, line.view().data(), line.size());
  return TableMarkerNumber(line, FindTableWord(padded, line.size()));
}

}  // namespace wrenbic
