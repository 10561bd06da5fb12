#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wrenbic {

// Answers "which names begin with this upper-case prefix, and which of them is the shortest"
// over the sorted names of a directory without walking them. The names that begin with a
// prefix form one contiguous range of the directory order; a sparse table over the name
// lengths gives the shortest name of any range (the first in directory order among equally
// short ones) in constant time.
class NamePrefixIndex {
 public:
  // `names`: the upper-case names in directory order, viewing storage that outlives the
  // index; the first `absent` of them are absent names, which begin with no prefix, not
  // even the empty one.
  void Build(std::vector<std::string_view> names, std::size_t absent);
  void Reset();
  bool built() const { return built_; }

  struct Range {
    std::size_t first;  // the first position whose upper-case name begins with the prefix
    std::size_t end;    // one past the last such position; first == end when there is none
  };
  // `upper` must be in upper-case form.
  Range NamesBeginningWith(std::string_view upper) const;
  // The position of the shortest name in a non-empty range, the first one on ties.
  std::size_t Shortest(Range range) const;
  std::size_t Length(std::size_t pos) const { return names_[pos].size(); }

 private:
  bool Before(std::uint32_t a, std::uint32_t b) const {
    return lengths_[a] != lengths_[b] ? lengths_[a] < lengths_[b] : a < b;
  }
  bool built_ = false;
  std::size_t absent_ = 0;
  std::vector<std::string_view> names_;
  std::vector<std::uint8_t> lengths_;  // names hold at most 255 characters
  // levels_[j][i]: the shortest of the 2^j names from position i.
  std::vector<std::vector<std::uint32_t>> levels_;
};

}  // namespace wrenbic
