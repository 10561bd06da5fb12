#include "help/name_prefix_index.h"

#include <algorithm>
#include <bit>

namespace wrenbic {

void NamePrefixIndex::Build(std::vector<std::string_view> names, std::size_t absent) {
  names_ = std::move(names);
  absent_ = std::min(absent, names_.size());
  const std::size_t n = names_.size();
  lengths_.resize(n);
  for (std::size_t i = 0; i < n; ++i) lengths_[i] = static_cast<std::uint8_t>(names_[i].size());
  levels_.clear();
  if (n > 0) {
    levels_.emplace_back(n);
    for (std::size_t i = 0; i < n; ++i) levels_[0][i] = static_cast<std::uint32_t>(i);
    for (std::size_t width = 2; width <= n; width *= 2) {
      const std::vector<std::uint32_t>& below = levels_.back();
      std::vector<std::uint32_t> level(n - width + 1);
      for (std::size_t i = 0; i < level.size(); ++i) {
        const std::uint32_t a = below[i], b = below[i + width / 2];
        level[i] = Before(b, a) ? b : a;
      }
      levels_.push_back(std::move(level));
    }
  }
  built_ = true;
}

void NamePrefixIndex::Reset() {
  built_ = false;
  names_.clear();
  lengths_.clear();
  levels_.clear();
  absent_ = 0;
}

NamePrefixIndex::Range NamePrefixIndex::NamesBeginningWith(std::string_view upper) const {
  // Byte order with unsigned bytes, a prefix first: what string_view's comparison does.
  const auto begin = names_.begin() + static_cast<std::ptrdiff_t>(absent_);
  const auto first = std::lower_bound(begin, names_.end(), upper);
  const auto end = std::partition_point(
      first, names_.end(), [upper](std::string_view name) { return name.starts_with(upper); });
  return {static_cast<std::size_t>(first - names_.begin()),
          static_cast<std::size_t>(end - names_.begin())};
}

std::size_t NamePrefixIndex::Shortest(Range range) const {
  const std::size_t width = range.end - range.first;
  const int level = std::bit_width(width) - 1;
  const std::size_t span = std::size_t{1} << level;
  const std::uint32_t a = levels_[level][range.first];
  const std::uint32_t b = levels_[level][range.end - span];
  return Before(b, a) ? b : a;
}

}  // namespace wrenbic
