#include "help/name_prefix_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/text_hash.h"
#include "text/upper_case.h"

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
  if (text.size() >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data(), 8);
    return __builtin_bswap64(word);
  }
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    prefix |= std::uint64_t{static_cast<unsigned char>(text[i])} << (56 - 8 * i);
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
  // Eight bytes more, as a short name is written as a whole word.
  bytes_.resize(total + 8);
  starts_.resize(count_ + 1);
  prefixes_.resize(count_);
  // At most half full; equal names are neighbours, so only the first of them goes in.
  equal_.assign(std::bit_ceil(std::max<std::size_t>(2 * (count_ - absent_), 16)), kFree);
  const std::size_t mask = equal_.size() - 1;
  std::size_t at = 0;
  for (std::size_t pos = 0; pos < count_; ++pos) {
    const std::string_view name = names[pos];
    const std::size_t n = name.size();
    char* upper = bytes_.data() + at;
    starts_[pos] = static_cast<std::uint32_t>(at);
    std::uint32_t hash = 0;
    // A name of up to sixteen plain characters is upper-cased a word at a time, and its
    // number and hash come from those words.
    if (TextWords words; UpperShortPlain(name, upper, &words)) {
      prefixes_[pos] = __builtin_bswap64(words.head);
      hash = WordsHash(words, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) upper[i] = UpperChar(name[i]);
      prefixes_[pos] = Prefix(std::string_view(upper, n));
      hash = QuickTextHash(std::string_view(upper, n));
    }
    at += n;
    starts_[pos + 1] = static_cast<std::uint32_t>(at);
    if (pos < absent_ || (pos > absent_ && prefixes_[pos] == prefixes_[pos - 1] &&
                          UpperName(pos) == UpperName(pos - 1))) {
      continue;
    }
    std::size_t i = hash & mask;
    while (equal_[i] != kFree) i = (i + 1) & mask;
    equal_[i] = static_cast<std::uint16_t>(pos);
  }
  // by_first_byte_[b]: the first position from which the names' first bytes are b or more.
  std::size_t pos = absent_;
  for (std::size_t b = 0; b < 256; ++b) {
    while (pos < count_ && static_cast<unsigned char>(UpperName(pos)[0]) < b) ++pos;
    by_first_byte_[b] = static_cast<std::uint32_t>(pos);
  }
  by_first_byte_[256] = static_cast<std::uint32_t>(count_);
  // Positions fit in 16 bits: a directory holds at most 65,535 entries; names hold at most
  // 255 characters.
  tree_.assign(2 * count_, 0);
  for (std::size_t i = 0; i < count_; ++i) {
    tree_[count_ + i] = static_cast<std::uint32_t>(Length(i) << 16 | i);
  }
  for (std::size_t i = count_; i-- > 1;) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
  built_ = true;
}

std::size_t NamePrefixIndex::FirstEqual(std::string_view upper) const {
  return FirstEqual(upper, QuickTextHash(upper));
}

std::size_t NamePrefixIndex::FirstEqual(std::string_view upper, std::uint32_t hash) const {
  if (equal_.empty()) return kNone;
  const std::size_t mask = equal_.size() - 1;
  for (std::size_t i = hash & mask; equal_[i] != kFree; i = (i + 1) & mask) {
    if (UpperName(equal_[i]) == upper) return equal_[i];
  }
  return kNone;
}

void NamePrefixIndex::Reset() {
  built_ = false;
  absent_ = 0;
  count_ = 0;
  std::string().swap(bytes_);
  std::vector<std::uint32_t>().swap(starts_);
  std::vector<std::uint64_t>().swap(prefixes_);
  std::vector<std::uint32_t>().swap(tree_);
  std::vector<std::uint16_t>().swap(equal_);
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

bool NamePrefixIndex::BeginsWith(std::size_t pos, const Wanted& wanted) const {
  // A prefix of up to eight bytes is decided by the numbers' leading bytes and the length.
  if (wanted.text.size() <= 8) {
    return Length(pos) >= wanted.text.size() &&
           (prefixes_[pos] ^ wanted.prefix) >> wanted.drop == 0;
  }
  return Begins(Name(pos), wanted.text);
}

NamePrefixIndex::Wanted NamePrefixIndex::Want(std::string_view prefix) {
  return {prefix, Prefix(prefix),
          prefix.size() < 8 ? static_cast<unsigned>(8 * (8 - prefix.size())) : 0u};
}

// The names that begin with a prefix are few next to the directory: the searches step out
// from the position they know, by doubling distances, and bisect only the last step.

// The first position in [low, high) whose name does not begin with the prefix, given that
// those that do come first.
std::size_t NamePrefixIndex::BeginningEnd(std::size_t low, std::size_t high,
                                          const Wanted& wanted) const {
  if (wanted.text.empty()) return high;
  for (std::size_t step = 1;; step *= 2) {
    const std::size_t probe = low + step - 1;
    if (probe >= high) break;
    if (!BeginsWith(probe, wanted)) {
      high = probe;
      break;
    }
    low = probe + 1;
  }
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (BeginsWith(mid, wanted)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// The first position in [low, high) whose name begins with the prefix, given that those
// that do come last.
std::size_t NamePrefixIndex::BeginningStart(std::size_t low, std::size_t high,
                                            const Wanted& wanted) const {
  for (std::size_t step = 1;; step *= 2) {
    if (high - low < step) break;
    const std::size_t probe = high - step;
    if (!BeginsWith(probe, wanted)) {
      low = probe + 1;
      break;
    }
    high = probe;
  }
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (BeginsWith(mid, wanted)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

NamePrefixIndex::Range NamePrefixIndex::NamesBeginningWith(std::string_view upper) const {
  if (upper.empty()) return {absent_, count_};
  // Only the names with the same first byte need a look.
  const auto first_byte = static_cast<unsigned char>(upper[0]);
  const std::size_t first =
      LowerBound(by_first_byte_[first_byte], by_first_byte_[first_byte + 1], upper);
  return {first, BeginningEnd(first, count_, Want(upper))};
}

// The names in [first(shorter), first(longer)) lie between the shorter text and the longer
// one, which shares all the shorter one's bytes, so they begin with the shorter text; those
// from end(longer) on that do come right after it. (This also holds for an empty `longer`.)
NamePrefixIndex::Range NamePrefixIndex::Widen(std::string_view shorter, Range longer) const {
  const Wanted wanted = Want(shorter);
  return {BeginningStart(absent_, longer.first, wanted), BeginningEnd(longer.end, count_, wanted)};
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
