#include "help/name_prefix_index.h"

#include <algorithm>

#include "help/upper_case.h"

namespace wrenbic {

namespace {

// Byte order with unsigned bytes, a prefix first. Names and keys are short, so a plain loop
// beats a library call.
bool Before(std::string_view name, std::string_view key) {
  const std::size_t n = std::min(name.size(), key.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(name[i]);
    const auto b = static_cast<unsigned char>(key[i]);
    if (a != b) return a < b;
  }
  return name.size() < key.size();
}

bool Begins(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (name[i] != prefix[i]) return false;
  }
  return true;
}

// The first eight bytes as a number whose order is theirs: the first byte most significant,
// missing bytes 0. Two texts whose numbers differ order as the numbers do.
std::uint64_t Prefix(std::string_view text) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = prefix << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  return prefix;
}

}  // namespace

void NamePrefixIndex::Build(const std::vector<std::string_view>& names, std::size_t absent) {
  Reset();
  count_ = names.size();
  absent_ = std::min(absent, count_);
  std::size_t total = 0;
  for (std::string_view name : names) total += name.size();
  bytes_.reserve(total);
  starts_.reserve(count_ + 1);
  prefixes_.reserve(count_);
  for (std::string_view name : names) {
    starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    for (const char c : name) bytes_.push_back(UpperChar(c));
  }
  starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  for (std::size_t i = 0; i < count_; ++i) prefixes_.push_back(Prefix(UpperName(i)));
  // Positions fit in 16 bits: a directory holds at most 65,535 entries; names hold at most
  // 255 characters.
  tree_.assign(2 * count_, 0);
  for (std::size_t i = 0; i < count_; ++i) {
    tree_[count_ + i] = static_cast<std::uint32_t>(Length(i) << 16 | i);
  }
  for (std::size_t i = count_; i-- > 1;) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
  built_ = true;
}

void NamePrefixIndex::Reset() {
  built_ = false;
  absent_ = 0;
  count_ = 0;
  std::string().swap(bytes_);
  std::vector<std::uint32_t>().swap(starts_);
  std::vector<std::uint64_t>().swap(prefixes_);
  std::vector<std::uint32_t>().swap(tree_);
}

std::size_t NamePrefixIndex::LowerBound(std::size_t low, std::size_t high,
                                        std::string_view key) const {
  const std::uint64_t key_prefix = Prefix(key);
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const std::uint64_t prefix = prefixes_[mid];
    if (prefix != key_prefix ? prefix < key_prefix : Before(Name(mid), key)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

std::size_t NamePrefixIndex::PrefixEnd(std::size_t low, std::size_t high,
                                       std::string_view prefix) const {
  if (prefix.empty()) return high;
  const std::uint64_t wanted = Prefix(prefix);
  // A prefix of up to eight bytes is decided by the numbers' leading bytes and the length.
  const unsigned drop = prefix.size() < 8 ? static_cast<unsigned>(8 * (8 - prefix.size())) : 0;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const bool begins = prefix.size() <= 8 ? Length(mid) >= prefix.size() &&
                                                 (prefixes_[mid] ^ wanted) >> drop == 0
                                           : Begins(Name(mid), prefix);
    if (begins) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

NamePrefixIndex::Range NamePrefixIndex::NamesBeginningWith(std::string_view upper) const {
  const std::size_t first = LowerBound(absent_, count_, upper);
  return {first, PrefixEnd(first, count_, upper)};
}

// The names in [first(shorter), first(longer)) lie between the shorter text and the longer
// one, which shares all the shorter one's bytes, so they begin with the shorter text; those
// from end(longer) on that do come right after it. (This also holds for an empty `longer`.)
NamePrefixIndex::Range NamePrefixIndex::Widen(std::string_view shorter, Range longer) const {
  return {LowerBound(absent_, longer.first, shorter), PrefixEnd(longer.end, count_, shorter)};
}

std::size_t NamePrefixIndex::Shortest(Range range) const {
  std::uint32_t best = 0xFFFFFFFF;
  for (std::size_t low = range.first + count_, high = range.end + count_; low < high;
       low /= 2, high /= 2) {
    if (low & 1) best = std::min(best, tree_[low++]);
    if (high & 1) best = std::min(best, tree_[--high]);
  }
  return best & 0xFFFF;
}

}  // namespace wrenbic
