#pragma once

#include <cstdint>
#include <string_view>

namespace wrenbic {

// FNV-1a over map(c) for each byte c of the text.
template <typename Map>
std::uint32_t MappedTextHash(std::string_view text, Map map) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(map(c));
    h *= 16777619u;
  }
  return h;
}

// FNV-1a over the text's bytes: the hash of the run's open-addressing tables (used names,
// exact directory names, resolved link keys).
inline std::uint32_t TextHash(std::string_view text) {
  return MappedTextHash(text, [](char c) { return c; });
}

}  // namespace wrenbic
