#include "help/topic_directory.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "help/limits.h"
#include "help/upper_case.h"
#include "platform/run_stop.h"

namespace wrenbic {

namespace {

// Byte order of two upper-case names, bytes unsigned, a prefix before the longer text.
int CompareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n > 0) {
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::uint64_t TopicDirectory::NextState() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

void TopicDirectory::Insert(std::unique_ptr<TopicEntry> entry) {
  CheckRoom(entries_.size(), "TopicDirectory.Insert");
  std::string upper = UpperCopy(entry->Name.view());
  entries_.push_back(Slot{std::move(entry), std::move(upper), next_seq_++});
  index_.Reset();  // it views the names where they were
  state_ = NextState();
}

// Establishes the order that inserting every entry at the leftmost position of its equals
// would have given: absent names first, in registration order; then names ascending by
// their upper-case form; equal names with the later registration first. The registration
// sequence makes the order total, so entries appended after an earlier sort are sorted on
// their own and merged in.
void TopicDirectory::Sort() const {
  if (sorted_ == entries_.size()) return;
  auto before = [](const Slot& x, const Slot& y) {
    const bool absent_x = x.entry->Name.empty();
    const bool absent_y = y.entry->Name.empty();
    if (absent_x != absent_y) return absent_x;
    if (absent_x) return x.seq < y.seq;
    const int c = CompareBytes(x.upper, y.upper);
    if (c != 0) return c < 0;
    return x.seq > y.seq;
  };
  const auto middle = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::sort(middle, entries_.end(), before);
  std::inplace_merge(entries_.begin(), middle, entries_.end(), before);
  sorted_ = entries_.size();
  index_.Reset();
}

const NamePrefixIndex& TopicDirectory::PrefixIndex() const {
  Sort();
  if (!index_.built()) {
    std::vector<std::string_view> names;
    names.reserve(entries_.size());
    std::size_t absent = 0;
    for (const Slot& slot : entries_) {
      names.push_back(slot.upper);
      if (slot.entry->Name.empty()) ++absent;
    }
    index_.Build(names, absent);
  }
  return index_;
}

// Bisection over the sorted entries: an absent name is less than any name; otherwise the
// upper-case forms decide. Returns the leftmost position that does not compare less.
std::size_t TopicDirectory::Search(std::string_view name, bool* found) const {
  Sort();
  const std::string key = UpperCopy(name);
  std::size_t low = 0;
  std::size_t high = entries_.size();  // one past the last candidate
  bool equal = false;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const int c = entries_[mid].entry->Name.empty() ? -1 : CompareBytes(entries_[mid].upper, key);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid;
      if (c == 0) equal = true;
    }
  }
  if (found != nullptr) *found = equal;
  return low;
}

TopicEntry& TopicDirectory::at(std::size_t pos) {
  Sort();
  if (pos >= entries_.size()) Fatal(kErrorListPosition, "TopicDirectory.at");
  return *entries_[pos].entry;
}

const TopicEntry& TopicDirectory::at(std::size_t pos) const {
  Sort();
  if (pos >= entries_.size()) Fatal(kErrorListPosition, "TopicDirectory.at");
  return *entries_[pos].entry;
}

std::string_view TopicDirectory::UpperName(std::size_t pos) const {
  Sort();
  if (pos >= entries_.size()) Fatal(kErrorListPosition, "TopicDirectory.UpperName");
  return entries_[pos].upper;
}

void TopicDirectory::Renumber() {
  Sort();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].entry->Number = static_cast<std::uint16_t>(i + 1);
  }
  state_ = NextState();
}

void TopicDirectory::Clear() {
  entries_.clear();
  sorted_ = 0;
  index_.Reset();
  next_seq_ = 0;
  state_ = NextState();
}

}  // namespace wrenbic
