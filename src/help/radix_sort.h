#pragma once

#include <cstdint>
#include <vector>

namespace wrenbic {

// An index with the number it is ordered by.
struct KeyedIndex {
  std::uint64_t key;
  std::uint32_t at;
};

// Orders `items` by key, keeping the given order among equal keys: a byte at a time from the
// lowest, skipping the bytes that are the same in every key. Far fewer steps than a sort by
// comparisons takes for the thousands of items of a directory or a document.
void RadixSort(std::vector<KeyedIndex>& items);

}  // namespace wrenbic
