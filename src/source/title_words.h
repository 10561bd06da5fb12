#pragma once

#include <string_view>

namespace wrenbic {

// Every title form of an entry ("INT 21 - ...", "PORT 0060", ...) begins with one of these
// words, in any letter case; a line that begins with none of them is no title line.
inline constexpr std::string_view kTitleWords[] = {"INT ", "CMOS ",   "CALL ", "MEM ",
                                                   "MSR ", "OPCODE ", "PORT "};
// The longest of them.
inline constexpr std::size_t kTitleWordColumns = 7;

// Whether an upper-case character is the first letter of a title word: most lines begin
// with none of them.
inline bool BeginsTitleWord(char upper) {
  switch (upper) {
    case 'C':
    case 'I':
    case 'M':
    case 'O':
    case 'P':
      return true;
    default:
      return false;
  }
}

// Whether the upper-case start of a line begins with one of the title words.
inline bool StartsWithTitleWord(std::string_view upper_start) {
  if (upper_start.empty() || !BeginsTitleWord(upper_start[0])) return false;
  for (std::string_view word : kTitleWords) {
    if (upper_start.starts_with(word)) return true;
  }
  return false;
}

}  // namespace wrenbic
