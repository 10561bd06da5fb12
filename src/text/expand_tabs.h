#pragma once

#include <cstddef>
#include <string_view>

#include "text/text255.h"

namespace wrenbic {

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

}  // namespace wrenbic
