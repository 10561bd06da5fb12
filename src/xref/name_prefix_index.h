#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "help/topic_directory.h"

namespace wrenbic {

// Answers "which names begin with this upper-case prefix, and which of them is the shortest"
// over a sorted directory without walking the names. The names that begin with a prefix
// form one contiguous range of the directory order; a sparse table over the name lengths
// gives the shortest name of any range (the first in directory order among equally short
// ones) in constant time.
class NamePrefixIndex {
 public:
  // Indexes the directory as it is now; the directory must not change while the index is
  // in use (it keeps views of the directory's upper-case names).
  void Build(const TopicDirectory& directory);
  // True when the index was built for this directory with its present entry count.
  bool BuiltFor(const TopicDirectory& directory) const {
    return directory_ == &directory && count_ == directory.count();
  }

  struct Range {
    std::size_t first;  // the first position whose upper-case name begins with the prefix
    std::size_t end;    // one past the last such position; first == end when there is none
  };
  // `upper` must be in upper-case form. Absent names begin with no prefix, not even the
  // empty one.
  Range NamesBeginningWith(std::string_view upper) const;
  // The position of the shortest name in a non-empty range, the first one on ties.
  std::size_t Shortest(Range range) const;
  std::size_t Length(std::size_t pos) const { return lengths_[pos]; }

 private:
  bool Before(std::uint32_t a, std::uint32_t b) const {
    return lengths_[a] != lengths_[b] ? lengths_[a] < lengths_[b] : a < b;
  }
  const TopicDirectory* directory_ = nullptr;
  std::size_t count_ = 0;
  std::size_t first_named_ = 0;          // absent names sort first
  std::vector<std::string_view> upper_;  // the directory's upper-case names
  std::vector<std::uint16_t> lengths_;
  // levels_[j][i]: the shortest of the 2^j names from position i.
  std::vector<std::vector<std::uint32_t>> levels_;
};

}  // namespace wrenbic
