#pragma once

#include <cstdint>
#include <string_view>

namespace wrenbic {

// FNV-1a over the text's bytes: the hash of the run's open-addressing tables (used names,
// exact directory names, resolved link keys).
inline std::uint32_t TextHash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

}  // namespace wrenbic
