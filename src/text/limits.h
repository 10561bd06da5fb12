#pragma once

#include <cstddef>

namespace wrenbic {

// Every ordered list of the run (lines, link targets, the directory, the name set, the user's
// lists) holds at most this many entries: what 16-bit topic numbers can address.
inline constexpr std::size_t kMaxListEntries = 65535;

}  // namespace wrenbic
