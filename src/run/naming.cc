#include "run/naming.h"

#include <string>

#include "help/limits.h"
#include "help/upper_case.h"

namespace wrenbic {

bool UsedNames::Contains(std::string_view upper) const {
  return names_.find(upper) != names_.end();
}

void UsedNames::Insert(std::string_view upper) {
  if (Contains(upper)) return;
  CheckRoom(names_.size(), "UsedNames");
  names_.emplace(upper);
}

std::size_t UsedNames::size() const { return names_.size(); }

void UsedNames::Clear() { names_.clear(); }

Text255 HexByte(unsigned b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char text[2] = {kDigits[(b >> 4) & 0xF], kDigits[b & 0xF]};
  return Text255(std::string_view(text, 2));
}

void ExpandTabs(Text255& text) {
  // Each tab becomes the spaces up to the next column that is a multiple of eight (counting
  // from 0); the text is cut at 255 characters as it grows.
  for (std::size_t p = text.view().find('\t'); p != std::string_view::npos;
       p = text.view().find('\t', p)) {
    const std::size_t spaces = 8 - (p % 8);
    text.Erase(p, 1);
    text.Insert(p, std::string(spaces, ' '));
    p += spaces;
  }
}

Text255 UniqueName(const Text255& name, UsedNames& used, Console& console) {
  Text255 candidate = name;
  std::size_t suffix_length = 0;
  std::string key = UpperCopy(candidate.view());
  for (unsigned count = 1; used.Contains(key); ++count) {
    candidate.Truncate(candidate.size() - suffix_length);
    if (count > 99) console.Line("error 3");
    std::string suffix = count < 10 ? "_0" : "_";
    suffix += std::to_string(count);
    suffix_length = suffix.size();
    candidate.Append(suffix);
    key = UpperCopy(candidate.view());
  }
  used.Insert(key);
  return candidate;
}

}  // namespace wrenbic
