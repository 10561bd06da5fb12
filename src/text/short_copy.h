#pragma once

#include <cstddef>
#include <cstring>

namespace wrenbic {

// Copies n bytes (texts of at most a few hundred) with fixed-size moves: two that overlap
// for the short ones, a loop of sixteen-byte moves and one final move for the others. The
// compiler turns a copy of unknown size into a string instruction whose start-up costs
// more than such a text takes to copy. The ranges must not overlap.
inline void CopyShort(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(dst + i, src + i, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

}  // namespace wrenbic
