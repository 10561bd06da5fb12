#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace wrenbic {

// FNV-1a over the text's bytes: the hash of long texts in the tables that hash short ones
// by their words.
inline std::uint32_t TextHash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

// The bytes of a text of up to sixteen bytes as two words that cover it: the first eight
// bytes (zero beyond the text) and, for eight bytes or more, the last eight. With the length
// they tell texts apart, and hashing them is far quicker than hashing byte by byte.
struct TextWords {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
};
inline TextWords WordsOf(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  TextWords w;
  if (n >= 8) {
    std::memcpy(&w.head, p, 8);
    std::memcpy(&w.tail, p + n - 8, 8);
  } else if (n >= 4) {
    // Two four-byte loads that stay within the text, and overlap when it is short.
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    w.head = std::uint64_t{low} | std::uint64_t{high} << (8 * (n - 4));
  } else if (n > 0) {
    const auto byte = [&](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    };
    w.head = byte(0) | byte(n / 2) | byte(n - 1);
  }
  return w;
}
inline std::uint32_t WordsHash(TextWords w, std::size_t n) {
  std::uint64_t h =
      w.head * 0x9E3779B97F4A7C15ull ^ std::rotl(w.tail * 0xC2B2AE3D27D4EB4Full, 31) ^ n;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return static_cast<std::uint32_t>(h >> 32);
}

// A hash of the text for tables of short texts: by its two words up to sixteen bytes, by all
// its bytes beyond, so that texts alike at both ends cannot crowd one place of a table.
inline std::uint32_t QuickTextHash(std::string_view text) {
  return text.size() > 16 ? TextHash(text) : WordsHash(WordsOf(text), text.size());
}

}  // namespace wrenbic
