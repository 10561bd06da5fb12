/*
 * Checks RadixSort against std::stable_sort on the same items, comparing the order of their `at`
 * values so that a swap among equal keys shows up too.
 */
#include "help/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace wrenbic {
namespace {

// Takes its items by value, so sorting here leaves the caller's vector unsorted for StableOrder.
std::vector<std::uint32_t> Order(std::vector<KeyedIndex> items) {
  RadixSort(items);
  std::vector<std::uint32_t> order;
  for (const KeyedIndex& item : items) order.push_back(item.at);
  return order;
}

// The order a stable sort by key gives.
std::vector<std::uint32_t> StableOrder(std::vector<KeyedIndex> items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const KeyedIndex& a, const KeyedIndex& b) { return a.key < b.key; });
  std::vector<std::uint32_t> order;
  for (const KeyedIndex& item : items) order.push_back(item.at);
  return order;
}

TEST(RadixSortTest, OrdersLikeAStableSortWhicheverBytesDiffer) {
  struct Case {
    const char* what;
    std::uint64_t (*key)(std::uint32_t i);
  };
  // The second case has keys 0 to 300, so 2000 items repeat each key six or seven times across the
  // two lowest bytes; with all keys equal, the input order must come back unchanged.
  const Case cases[] = {
      {"every byte",
       [](std::uint32_t i) { return std::uint64_t{i} * std::uint64_t{0x9E3779B97F4A7C15}; }},
      {"low bytes, many equal", [](std::uint32_t i) { return std::uint64_t{i * 7919 % 301}; }},
      {"high byte only", [](std::uint32_t i) { return std::uint64_t{i % 5} << 56; }},
      {"all equal", [](std::uint32_t) { return std::uint64_t{42}; }},
  };
  for (const Case& c : cases) {
    std::vector<KeyedIndex> items;
    // `at` is the input position, which tells equal keys apart.
    for (std::uint32_t i = 0; i < 2000; ++i) items.push_back({c.key(i), i});
    EXPECT_EQ(Order(items), StableOrder(items)) << c.what;
  }
  EXPECT_TRUE(Order({}).empty());
  EXPECT_EQ(Order({{5, 0}}), (std::vector<std::uint32_t>{0}));
}

}  // namespace
}  // namespace wrenbic
