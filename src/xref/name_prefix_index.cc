/*
 * Binary searches over the directory's upper-case names give the range that begins with a prefix,
 * and a table of precomputed winners then yields the best entry of such a range without walking
 * it. Build fills both from one directory order, so it must run before the queries.
 */
#include "xref/name_prefix_index.h"

#include <algorithm>
#include <bit>

namespace wrenbic {

void NamePrefixIndex::Build(const TopicDirectory& directory) {
  directory_ = &directory;
  count_ = directory.count();
  upper_.assign(count_, {});
  lengths_.assign(count_, 0);
  first_named_ = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    upper_[i] = directory.UpperName(i);
    lengths_[i] = static_cast<std::uint16_t>(upper_[i].size());
    // Ends as one past the last unnamed entry, where the prefix search starts.
    if (directory.at(i).Name.empty()) first_named_ = i + 1;
  }
  levels_.clear();
  if (count_ == 0) return;
  // Level k holds at i the winner among the 2^k entries from i on, made from two halves one level
  // below.
  levels_.emplace_back(count_);
  for (std::size_t i = 0; i < count_; ++i) levels_[0][i] = static_cast<std::uint32_t>(i);
  for (std::size_t width = 2; width <= count_; width *= 2) {
    const std::vector<std::uint32_t>& below = levels_.back();
    std::vector<std::uint32_t> level(count_ - width + 1);
    for (std::size_t i = 0; i < level.size(); ++i) {
      const std::uint32_t a = below[i], b = below[i + width / 2];
      level[i] = Before(b, a) ? b : a;
    }
    levels_.push_back(std::move(level));
  }
}

NamePrefixIndex::Range NamePrefixIndex::NamesBeginningWith(std::string_view upper) const {
  // Byte order with unsigned bytes, a prefix first: what string_view's comparison does.
  const auto begin = upper_.begin() + static_cast<std::ptrdiff_t>(first_named_);
  const auto first = std::lower_bound(begin, upper_.end(), upper);
  const auto end = std::partition_point(
      first, upper_.end(), [upper](std::string_view name) { return name.starts_with(upper); });
  return {static_cast<std::size_t>(first - upper_.begin()),
          static_cast<std::size_t>(end - upper_.begin())};
}

// The range must not be empty. Two overlapping windows cover it: for 3 to 8, width 5 gives level 2
// and span 4, so windows start at 3 and 4.
std::size_t NamePrefixIndex::Shortest(Range range) const {
  const std::size_t width = range.end - range.first;
  const int level = std::bit_width(width) - 1;
  const std::size_t span = std::size_t{1} << level;
  const std::uint32_t a = levels_[level][range.first];
  const std::uint32_t b = levels_[level][range.end - span];
  return Before(b, a) ? b : a;
}

}  // namespace wrenbic
