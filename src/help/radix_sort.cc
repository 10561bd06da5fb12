#include "help/radix_sort.h"

#include <array>
#include <cstddef>
#include <utility>

namespace wrenbic {

void RadixSort(std::vector<KeyedIndex>& items) {
  const std::size_t n = items.size();
  if (n < 2) return;
  // How often each value of each byte occurs, all bytes counted in one walk.
  std::vector<std::array<std::uint32_t, 256>> counts(8);
  for (const KeyedIndex& item : items) {
    for (unsigned byte = 0; byte < 8; ++byte) ++counts[byte][(item.key >> (8 * byte)) & 0xFF];
  }
  std::vector<KeyedIndex> other(n);
  for (unsigned byte = 0; byte < 8; ++byte) {
    const unsigned shift = 8 * byte;
    std::array<std::uint32_t, 256>& count = counts[byte];
    if (count[(items[0].key >> shift) & 0xFF] == n) continue;  // one byte value: no change
    std::uint32_t at = 0;
    for (std::uint32_t& c : count) at += std::exchange(c, at);
    for (const KeyedIndex& item : items) other[count[(item.key >> shift) & 0xFF]++] = item;
    items.swap(other);
  }
}

}  // namespace wrenbic
