#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic {

// Answers "which names begin with this upper-case prefix, and which of them is the shortest"
// over the sorted names of a directory without walking them. The names that begin with a
// prefix form one contiguous range of the directory order; a tree of minima over the name
// lengths gives the shortest name of any range (the first in directory order among equally
// short ones) in logarithmic time. The index keeps its own compact copy of the names.
class NamePrefixIndex {
 public:
  // `names`: the names in directory order (the index keeps their upper-case forms); the
  // first `absent` of them are absent names, which begin with no prefix, not even the empty
  // one.
  void Build(const std::vector<std::string_view>& names, std::size_t absent);
  void Reset();
  bool built() const { return built_; }

  struct Range {
    std::size_t first;  // the first position whose upper-case name begins with the prefix
    std::size_t end;    // one past the last such position; first == end when there is none
  };
  // `upper` must be in upper-case form.
  Range NamesBeginningWith(std::string_view upper) const;
  // The same for `shorter`, a prefix of the text whose range is `longer`: every name that
  // begins with the longer text begins with the shorter one, so only the names on either
  // side of `longer` are looked at.
  Range Widen(std::string_view shorter, Range longer) const;
  // The first position whose upper-case name is `upper`; kNone when no name is.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t FirstEqual(std::string_view upper) const;
  // The same for a text whose QuickTextHash is `hash`.
  std::size_t FirstEqual(std::string_view upper, std::uint32_t hash) const;
  // The position of the shortest name in a non-empty range, the first one on ties.
  std::size_t Shortest(Range range) const;
  std::size_t Length(std::size_t pos) const { return UpperName(pos).size(); }
  std::string_view UpperName(std::size_t pos) const {
    return std::string_view(bytes_.data() + starts_[pos], starts_[pos + 1] - starts_[pos]);
  }

 private:
  std::string_view Name(std::size_t pos) const { return UpperName(pos); }
  // The first position in [low, high) whose name is not less than `key`.
  std::size_t LowerBound(std::size_t low, std::size_t high, std::string_view key) const;
  // A prefix looked for, with its first eight bytes as a number and how many low bits of
  // that number lie beyond the prefix.
  struct Wanted {
    std::string_view text;
    std::uint64_t prefix;
    unsigned drop;
  };
  static Wanted Want(std::string_view prefix);
  bool BeginsWith(std::size_t pos, const Wanted& wanted) const;
  std::size_t BeginningEnd(std::size_t low, std::size_t high, const Wanted& wanted) const;
  std::size_t BeginningStart(std::size_t low, std::size_t high, const Wanted& wanted) const;

  bool built_ = false;
  std::size_t absent_ = 0;
  std::size_t count_ = 0;
  std::string bytes_;                    // the names back to back
  std::vector<std::uint32_t> starts_;    // where each name begins; one more for the end
  std::vector<std::uint64_t> prefixes_;  // each name's first eight bytes as a number
  std::array<std::uint32_t, 257> by_first_byte_{};
  // A tree of minima over (length << 16 | position): leaves at count_ + i, node i holds the
  // smaller of nodes 2i and 2i + 1.
  std::vector<std::uint32_t> tree_;
  // Open addressing over the distinct names: the first position of each, kFree where none.
  static constexpr std::uint16_t kFree = 0xFFFF;
  std::vector<std::uint16_t> equal_;
};

}  // namespace wrenbic
