#include "help/topic_directory.h"

#include <algorithm>
#include <cstring>
#include <numeric>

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

void TopicDirectory::Insert(std::unique_ptr<TopicEntry> entry) {
  CheckRoom(entries_.size(), "TopicDirectory.Insert");
  upper_.push_back(UpperCopy(entry->Name.view()));
  seq_.push_back(next_seq_++);
  entries_.push_back(std::move(entry));
}

// Establishes the order that inserting every entry at the leftmost position of its equals
// would have given: absent names first, in registration order; then names ascending by
// their upper-case form; equal names with the later registration first. Entries appended
// after an earlier sort are merged in by the same rule, since the registration sequence is
// kept with each entry.
void TopicDirectory::Sort() const {
  const std::size_t n = entries_.size();
  if (sorted_ == n) return;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto before = [this](std::size_t x, std::size_t y) {
    const bool absent_x = entries_[x]->Name.empty();
    const bool absent_y = entries_[y]->Name.empty();
    if (absent_x != absent_y) return absent_x;
    if (absent_x) return seq_[x] < seq_[y];
    const int c = CompareBytes(upper_[x], upper_[y]);
    if (c != 0) return c < 0;
    return seq_[x] > seq_[y];
  };
  std::sort(order.begin(), order.end(), before);

  std::vector<std::unique_ptr<TopicEntry>> entries(n);
  std::vector<std::string> upper(n);
  std::vector<std::size_t> seq(n);
  for (std::size_t i = 0; i < n; ++i) {
    entries[i] = std::move(entries_[order[i]]);
    upper[i] = std::move(upper_[order[i]]);
    seq[i] = seq_[order[i]];
  }
  entries_ = std::move(entries);
  upper_ = std::move(upper);
  seq_ = std::move(seq);
  sorted_ = n;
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
    const int c = entries_[mid]->Name.empty() ? -1 : CompareBytes(upper_[mid], key);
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
  return *entries_[pos];
}

const TopicEntry& TopicDirectory::at(std::size_t pos) const {
  Sort();
  if (pos >= entries_.size()) Fatal(kErrorListPosition, "TopicDirectory.at");
  return *entries_[pos];
}

std::string_view TopicDirectory::UpperName(std::size_t pos) const {
  Sort();
  if (pos >= entries_.size()) Fatal(kErrorListPosition, "TopicDirectory.UpperName");
  return upper_[pos];
}

void TopicDirectory::Renumber() {
  Sort();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i]->Number = static_cast<std::uint16_t>(i + 1);
  }
}

void TopicDirectory::Clear() {
  entries_.clear();
  upper_.clear();
  seq_.clear();
  sorted_ = 0;
  next_seq_ = 0;
}

}  // namespace wrenbic
