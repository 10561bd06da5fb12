#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic {

// The set of the upper-case forms of every name handed out by UniqueName. Only its size is
// ever shown, so it is kept as a hash set: the texts back to back in one buffer, an open
// table of slots pointing into it. Error 214 when it would hold more names than a list may.
//
// For UniqueName each name also remembers the first suffix number not yet known to be taken
// after it: the set only grows, so the suffixes below that number stay taken.
class UsedNames {
 public:
  UsedNames();

  bool Contains(std::string_view upper) const;
  void Insert(std::string_view upper);     // inserting a held text changes nothing
  bool TryInsert(std::string_view upper);  // the same; false when the text was held
  std::size_t size() const { return count_; }
  void Clear();
  // Gives all the memory back, once no name is to be made unique any more: only size() may
  // be asked afterwards.
  void Release();

  // The first suffix number that the suffix search from `upper` (a held name) has to try;
  // 1 when none was handed out before.
  std::uint32_t NextSuffix(std::string_view upper) const;
  // Suffixes 1 .. next-1 of the held name `upper` are taken.
  void SetNextSuffix(std::string_view upper, std::uint32_t next);

 private:
  // Twelve bytes a slot: the texts of at most 65,535 names of at most 255 characters fit in
  // 24-bit offsets. A slot is used when its next suffix is set (it is at least 1).
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t offset : 24 = 0;  // into texts_
    std::uint32_t length : 8 = 0;
    std::uint32_t next_suffix = 0;
    bool used() const { return next_suffix != 0; }
  };
  static_assert(sizeof(Slot) == 12);

  static std::uint32_t Hash(std::string_view text);
  // The slot that holds `text`, or the empty slot where it would go.
  std::size_t Find(std::string_view text, std::uint32_t hash) const;
  bool TryInsert(std::string_view upper, std::uint32_t hash);
  std::string_view TextOf(const Slot& slot) const {
    return std::string_view(texts_).substr(slot.offset, slot.length);
  }
  void Grow();

  std::vector<Slot> slots_;  // a power of two in size, at most three quarters of them used
  std::string texts_;
  std::size_t count_ = 0;
};

}  // namespace wrenbic
