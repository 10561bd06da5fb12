#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "help/text255.h"
#include "platform/console.h"

namespace wrenbic {

// The set of the upper-case forms of every name handed out by UniqueName, in byte order.
// Error 214 when it would hold more names than a list may.
class UsedNames {
 public:
  bool Contains(std::string_view upper) const;
  void Insert(std::string_view upper);  // inserting a held text changes nothing
  std::size_t size() const;
  void Clear();

 private:
  std::set<std::string, std::less<>> names_;
};

// Two hexadecimal digits (0-9, A-F) for b.
Text255 HexByte(unsigned b);

// Replaces every tab by spaces up to the next column that is a multiple of eight.
void ExpandTabs(Text255& text);

// A name that differs, ignoring letter case, from every name handed out before: the name
// itself, or the name with a suffix _01 ... _99, _100, ... ("error 3" on the console for
// every try beyond 99). Records the name's upper-case form in `used`.
Text255 UniqueName(const Text255& name, UsedNames& used, Console& console);

}  // namespace wrenbic
