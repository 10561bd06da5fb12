#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/name_prefix_index.h"
#include "help/topic_body.h"
#include "platform/serial_number.h"

namespace wrenbic {

// Every registered topic, ordered by the upper-case form of its name (byte order, a prefix
// first, an absent name before all others). The order is the one that inserting each entry
// at the leftmost position of its equals gives: among equal names the later registration
// comes first; absent names come first, in registration order. Insert only appends; the
// order is established once, before the first positional access or search.
class TopicDirectory {
 public:
  TopicDirectory();
  // A directory is neither copied nor moved: its state number must name one directory.
  TopicDirectory(const TopicDirectory&) = delete;
  TopicDirectory& operator=(const TopicDirectory&) = delete;

  // Error 214 when the directory already holds the most entries a list may hold.
  void Insert(std::unique_ptr<TopicEntry> entry);

  // The first position whose entry does not compare less than `name`; *found tells whether
  // the entry there compares equal. `name` is compared by its upper-case form.
  std::size_t Search(std::string_view name, bool* found) const;

  std::size_t count() const { return entries_.size(); }
  // Error 213 for a position outside 0 .. count-1. Asked for once per link written and
  // more, so the settled case is inline: a check of the order, a check of the position.
  TopicEntry& at(std::size_t pos) { return *Slotted(pos, "TopicDirectory.at").entry; }
  const TopicEntry& at(std::size_t pos) const { return *Slotted(pos, "TopicDirectory.at").entry; }
  // The upper-case form of the name at `pos`.
  std::string_view UpperName(std::size_t pos) const;

  // The prefix index over the sorted names, built on first use after a change.
  const NamePrefixIndex& PrefixIndex() const {
    return sorted_ == entries_.size() && index_.built() ? index_ : BuildPrefixIndex();
  }
  // Gives the prefix index's memory back, for a user that needs it no more; it is built
  // again when next asked for.
  void ReleasePrefixIndex() const { index_.Reset(); }

  // Walks over every entry in order reach entries scattered in memory: a walk that asks for
  // the entry some positions ahead does not wait for memory at each one. This only starts
  // the fetching; positions past the end are ignored.
  void PrefetchEntry(std::size_t pos) const {
    if (pos >= entries_.size()) return;
    const TopicEntry* entry = entries_[pos].entry.get();
    __builtin_prefetch(entry);
    __builtin_prefetch(&entry->Body);
  }
  // How far ahead walks ask for entries.
  static constexpr std::size_t kEntriesAhead = 16;

  // Sets every entry's Number to its 1-based position.
  void Renumber();
  // Empties the directory.
  void Clear();
  // Empties the directory without freeing its entries, for a process that ends right after
  // and gives all its memory back at once: freeing the many small blocks one by one would
  // only delay the end.
  void Abandon();

  // A number that names the directory's present entries and numbers: it changes with every
  // Insert, Renumber and Clear, and no two directories of a process share one. Whoever keeps
  // results drawn from the directory can tell by it that they still hold. Titles and names
  // of registered entries are taken to be fixed.
  std::uint64_t state() const { return state_; }

 private:
  static constexpr std::size_t kInitialRoom = 32768;
  struct Slot {
    std::unique_ptr<TopicEntry> entry;
    std::uint64_t prefix;  // the first eight bytes of the upper-case name, as a number
    std::uint64_t next;    // the eight bytes after them, likewise
    std::uint32_t seq;     // registration order
    bool absent;           // the entry has no name
  };
  static int CompareNames(const Slot& x, const Slot& y);
  // The slot at `pos` once the order is settled; error 213 (naming `where`) when there is
  // none.
  const Slot& Slotted(std::size_t pos, std::string_view where) const {
    if (sorted_ != entries_.size()) Sort();
    if (pos >= entries_.size()) OutOfRange(where);
    return entries_[pos];
  }
  [[noreturn]] static void OutOfRange(std::string_view where);
  void Sort() const;
  const NamePrefixIndex& BuildPrefixIndex() const;
  void SortByPrefix(std::size_t from) const;
  static std::uint64_t RadixKey(const Slot& slot) { return slot.absent ? 0 : slot.prefix; }
  mutable std::vector<Slot> entries_;
  std::size_t next_seq_ = 0;
  mutable std::size_t sorted_ = 0;  // entries_[0, sorted_) are in order
  mutable NamePrefixIndex index_;   // reset whenever the order changes
  std::uint64_t state_ = NextSerialNumber();
};

}  // namespace wrenbic
