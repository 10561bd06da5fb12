/*
 * Looks texts up by linear probing: every lookup and insertion goes through Find, which gives
 * either the text's slot or the free one where it belongs. Texts are never removed singly, so a
 * probe can stop at the first free slot. Callers pass text already in upper case, as bytes are
 * compared exactly.
 */
#include "help/used_names.h"

#include <string>

#include "platform/run_stop.h"
#include "text/text_hash.h"

namespace wrenbic {

namespace {

// Room for 24,576 names at three quarters load (a whole release has about 17,000), so that
// the table is rarely grown: each growth moves every name.
constexpr std::size_t kInitialSlots = 32768;

}  // namespace

UsedNames::UsedNames() : slots_(kInitialSlots) {}

std::uint32_t UsedNames::Hash(std::string_view text) { return QuickTextHash(text); }

std::size_t UsedNames::Find(std::string_view text, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  // Ends because the load limit in TryInsert always leaves free slots.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used()) return i;
    if (slot.hash == hash && TextOf(slot) == text) return i;
  }
}

bool UsedNames::Contains(std::string_view upper) const {
  return slots_[Find(upper, Hash(upper))].used();
}

void UsedNames::Insert(std::string_view upper) { TryInsert(upper); }

bool UsedNames::TryInsert(std::string_view upper) { return TryInsert(upper, Hash(upper)); }

bool UsedNames::TryInsert(std::string_view upper, std::uint32_t hash) {
  std::size_t at = Find(upper, hash);
  if (slots_[at].used()) return false;
  CheckRoom(count_, "UsedNames");
  // With 32,768 slots the 24,577th name triggers growth: 98,308 > 98,304.
  if (4 * (count_ + 1) > 3 * slots_.size()) {
    Grow();
    // Growing changes the mask and moves slots, so the earlier position is stale.
    at = Find(upper, hash);
  }
  Slot& slot = slots_[at];
  slot.hash = hash;
  slot.offset = static_cast<std::uint32_t>(texts_.size());
  slot.length = static_cast<std::uint32_t>(upper.size());
  slot.next_suffix = 1;
  texts_.append(upper);
  ++count_;
  return true;
}

void UsedNames::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used()) continue;
    // The stored hash suffices; texts_ is untouched, so offsets stay valid.
    std::size_t i = slot.hash & mask;
    while (slots_[i].used()) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

// Keeps count_ for size(); Find needs a non-empty table, which Clear would restore.
void UsedNames::Release() {
  std::vector<Slot>().swap(slots_);
  std::string().swap(texts_);
}

void UsedNames::Clear() {
  std::vector<Slot>(kInitialSlots).swap(slots_);
  std::string().swap(texts_);
  count_ = 0;
}

std::uint32_t UsedNames::NextSuffix(std::string_view upper) const {
  const Slot& slot = slots_[Find(upper, Hash(upper))];
  return slot.used() ? slot.next_suffix : 1;
}

void UsedNames::SetNextSuffix(std::string_view upper, std::uint32_t next) {
  Slot& slot = slots_[Find(upper, Hash(upper))];
  // `next` must not be 0, which would mark the slot free.
  if (slot.used()) slot.next_suffix = next;
}

}  // namespace wrenbic
