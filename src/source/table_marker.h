#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "text/text255.h"

namespace wrenbic {

// The table number when the line is a table marker: the four characters after the first
// "TABLE" and one blank (a digit or C, F, M, P, R, then three digits), or five when a further
// digit follows. "TABLE" is found in any letter case.
std::optional<Text255> TableMarkerNumber(const Text255& line);
// The same when the first "TABLE" of the line stands at `table_at` (npos: it has none).
std::optional<Text255> TableMarkerNumber(std::string_view line, std::size_t table_at);

// The position of the first "TABLE" in any letter case in the n characters at `text`, or
// npos. Reads up to kTableWordSlack bytes beyond text[n - 1], which must be readable (what
// they hold does not matter).
inline constexpr std::size_t kTableWordSlack = 16;
std::size_t FindTableWord(const char* text, std::size_t n);

}  // namespace wrenbic
