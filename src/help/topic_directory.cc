#include "help/topic_directory.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "help/radix_sort.h"
#include "platform/run_stop.h"
#include "platform/serial_number.h"
#include "text/upper_case.h"

namespace wrenbic {

namespace {

// Byte order of the upper-case forms of two names, bytes unsigned, a prefix before the
// longer text: -1, 0 or 1.
int CompareUpper(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = UpperTable[static_cast<unsigned char>(a[i])];
    const unsigned char y = UpperTable[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Eight bytes of a name's upper-case form from `from` on as a number whose order is theirs
// (the first byte most significant, missing bytes 0). When two names' numbers for the first
// eight bytes differ they order as the names do; when they are equal, the same holds for
// the next eight; when both are equal the names must be compared whole.
std::uint64_t UpperPrefix(std::string_view name, std::size_t from = 0) {
  std::uint64_t prefix = 0;
  const std::size_t end = std::min(name.size(), from + 8);
  for (std::size_t i = from; i < end; ++i) {
    prefix |= std::uint64_t{UpperTable[static_cast<unsigned char>(name[i])]}
              << (56 - 8 * (i - from));
  }
  return prefix;
}

}  // namespace

// Room for the entries of a whole release from the start: the slots are only touched as
// entries come, and growing would copy them all again midway.
TopicDirectory::TopicDirectory() { entries_.reserve(kInitialRoom); }

void TopicDirectory::Insert(std::unique_ptr<TopicEntry> entry) {
  CheckRoom(entries_.size(), "TopicDirectory.Insert");
  const std::string_view name = entry->Name.view();
  const std::uint64_t prefix = UpperPrefix(name);
  const std::uint64_t next = UpperPrefix(name, 8);
  const bool absent = name.empty();
  entries_.push_back(
      Slot{std::move(entry), prefix, next, static_cast<std::uint32_t>(next_seq_++), absent});
  if (index_.built()) index_.Reset();  // it views the names where they were
  state_ = NextSerialNumber();
}

// The order of two slots by name, without the registration order: -1, 0 or 1. An absent
// name is less than any name.
int TopicDirectory::CompareNames(const Slot& x, const Slot& y) {
  if (x.absent != y.absent) return x.absent ? -1 : 1;
  if (x.absent) return 0;
  if (x.prefix != y.prefix) return x.prefix < y.prefix ? -1 : 1;
  // Names of a list often share their first eight bytes (and a name made unique by a
  // suffix shares them with its original): the next eight mostly decide without a look at
  // the names themselves.
  if (x.next != y.next) return x.next < y.next ? -1 : 1;
  return CompareUpper(x.entry->Name.view(), y.entry->Name.view());
}

// Sorts entries_[from, end) by their names' first eight bytes (an absent name counting as
// zero bytes), keeping registration order among equals: a radix sort on positions, then the
// slots are moved once. Far fewer steps than comparisons would take.
void TopicDirectory::SortByPrefix(std::size_t from) const {
  const std::size_t n = entries_.size() - from;
  if (n < 2) return;
  std::vector<KeyedIndex> keyed(n);
  for (std::size_t i = 0; i < n; ++i) {
    keyed[i] = {RadixKey(entries_[from + i]), static_cast<std::uint32_t>(from + i)};
  }
  RadixSort(keyed);
  std::vector<Slot> sorted;
  sorted.reserve(n);
  for (const KeyedIndex& k : keyed) sorted.push_back(std::move(entries_[k.at]));
  std::move(sorted.begin(), sorted.end(), entries_.begin() + static_cast<std::ptrdiff_t>(from));
}

// Establishes the order that inserting every entry at the leftmost position of its equals
// would have given: absent names first, in registration order; then names ascending by
// their upper-case form; equal names with the later registration first. The registration
// sequence makes the order total, so entries appended after an earlier sort are sorted on
// their own and merged in.
void TopicDirectory::Sort() const {
  if (sorted_ == entries_.size()) return;
  auto before = [](const Slot& x, const Slot& y) {
    const int c = CompareNames(x, y);
    if (c != 0) return c < 0;
    return x.absent ? x.seq < y.seq : x.seq > y.seq;
  };
  const auto middle = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  SortByPrefix(sorted_);
  // Entries whose first eight bytes agree (and absent names, which share the number 0 with
  // any name of zero bytes) stand together in registration order; the full order sorts them.
  for (std::size_t i = sorted_; i < entries_.size();) {
    std::size_t j = i + 1;
    const std::uint64_t key = RadixKey(entries_[i]);
    while (j < entries_.size() && RadixKey(entries_[j]) == key) ++j;
    if (j - i > 1) {
      std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(i),
                entries_.begin() + static_cast<std::ptrdiff_t>(j), before);
    }
    i = j;
  }
  std::inplace_merge(entries_.begin(), middle, entries_.end(), before);
  sorted_ = entries_.size();
  index_.Reset();
}

const NamePrefixIndex& TopicDirectory::BuildPrefixIndex() const {
  Sort();
  if (!index_.built()) {
    std::vector<std::string_view> names;
    names.reserve(entries_.size());
    std::size_t absent = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      PrefetchEntry(i + kEntriesAhead);
      const Slot& slot = entries_[i];
      names.push_back(slot.entry->Name.view());
      if (slot.absent) ++absent;
    }
    index_.Build(names, absent);  // it keeps the upper-case forms
  }
  return index_;
}

// Bisection over the sorted entries: an absent name is less than any name; otherwise the
// upper-case forms decide. Returns the leftmost position that does not compare less.
std::size_t TopicDirectory::Search(std::string_view name, bool* found) const {
  Sort();
  const std::uint64_t prefix = UpperPrefix(name);
  std::size_t low = 0;
  std::size_t high = entries_.size();  // one past the last candidate
  bool equal = false;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const Slot& slot = entries_[mid];
    int c = -1;
    if (!slot.absent) {
      c = slot.prefix != prefix ? (slot.prefix < prefix ? -1 : 1)
                                : CompareUpper(slot.entry->Name.view(), name);
    }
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

void TopicDirectory::OutOfRange(std::string_view where) { Fatal(kErrorListPosition, where); }

std::string_view TopicDirectory::UpperName(std::size_t pos) const {
  if (pos >= entries_.size()) Fatal(kErrorListPosition, "TopicDirectory.UpperName");
  return PrefixIndex().UpperName(pos);
}

void TopicDirectory::Renumber() {
  Sort();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].entry->Number = static_cast<std::uint16_t>(i + 1);
  }
  state_ = NextSerialNumber();
}

void TopicDirectory::Clear() {
  index_.Reset();  // it views the names
  entries_.clear();
  sorted_ = 0;
  next_seq_ = 0;
  state_ = NextSerialNumber();
}

void TopicDirectory::Abandon() {
  for (Slot& slot : entries_) static_cast<void>(slot.entry.release());
  Clear();
}

}  // namespace wrenbic
