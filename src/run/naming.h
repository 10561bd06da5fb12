#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/text255.h"
#include "platform/console.h"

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
  // TryInsert for a text whose hash (HashOfName of the name it is the upper-case form of)
  // was worked out before.
  bool TryInsert(std::string_view upper, std::uint32_t hash);

  // The hash under which the upper-case form of `name` is kept, worked out from `name`
  // itself, and a start on fetching the slot where the search for that hash begins. A thread
  // that makes many names unique in a row asks for the slots a few names ahead: the table
  // is large, and its slots are reached in no order.
  static std::uint32_t HashOfName(std::string_view name);
  void Prefetch(std::uint32_t hash) const {
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  std::size_t size() const { return count_; }
  void Clear();

  // The first suffix number that the suffix search from `upper` (a held name) has to try;
  // 1 when none was handed out before.
  std::uint32_t NextSuffix(std::string_view upper) const;
  // Suffixes 1 .. next-1 of the held name `upper` are taken.
  void SetNextSuffix(std::string_view upper, std::uint32_t next);

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t offset = 0;  // into texts_
    std::uint32_t next_suffix = 0;
    std::uint16_t length = 0;
    bool used = false;
  };

  static std::uint32_t Hash(std::string_view text);
  // The slot that holds `text`, or the empty slot where it would go.
  std::size_t Find(std::string_view text, std::uint32_t hash) const;
  std::string_view TextOf(const Slot& slot) const {
    return std::string_view(texts_).substr(slot.offset, slot.length);
  }
  void Grow();

  std::vector<Slot> slots_;  // a power of two in size, at most half of them used
  std::string texts_;
  std::size_t count_ = 0;
};

// Two hexadecimal digits (0-9, A-F) for b.
Text255 HexByte(unsigned b);

// Replaces every tab by spaces up to the next column that is a multiple of eight.
void ExpandTabs(Text255& text);
// The same from a text into *out.
void ExpandTabs(std::string_view text, Text255* out);
// The same from the n characters at `in` into `out`, which has room for kTabOutputSize
// characters; gives the length of the result (at most 255). Reads up to kTabInputSlack
// characters beyond in[n - 1], which must be readable (what they hold does not matter).
inline constexpr std::size_t kTabInputSlack = 16;
inline constexpr std::size_t kTabOutputSize = Text255::kMax + 32;
std::size_t ExpandTabs(const char* in, std::size_t n, char* out);

// A name that differs, ignoring letter case, from every name handed out before: the name
// itself, or the name with a suffix _01 ... _99, _100, ... ("error 3" on the console for
// every try beyond 99). Records the name's upper-case form in `used`.
Text255 UniqueName(const Text255& name, UsedNames& used, Console& console);
// UniqueName for a name whose UsedNames::HashOfName is `hash`: true when the name itself was
// free (it is taken now, and stays as it is); otherwise false, with *unique set to what
// UniqueName gives. A thread that makes many names unique need not copy the common ones.
bool MakeUnique(const Text255& name, std::uint32_t hash, UsedNames& used, Console& console,
                Text255* unique);

}  // namespace wrenbic
