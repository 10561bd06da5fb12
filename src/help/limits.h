#pragma once

#include <cstddef>
#include <string_view>

#include "platform/run_stop.h"

namespace wrenbic {

// Every ordered list of the run (lines, link targets, the directory, the name set, the user's
// lists) holds at most this many entries: what 16-bit topic numbers can address.
inline constexpr std::size_t kMaxListEntries = 65535;

// Ends the run with error 214 when a list that holds `count` entries cannot take one more.
inline void CheckRoom(std::size_t count, std::string_view where) {
  if (count >= kMaxListEntries) Fatal(kErrorListFull, where);
}

}  // namespace wrenbic
