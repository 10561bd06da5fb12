#pragma once

#include <cstddef>
#include <vector>

#include "platform/journal.h"
#include "text/text255.h"

namespace wrenbic {

// A name made unique ahead, in the run's order, for a stretch of a list file read apart from
// that order: the unique name, and what making it unique wrote ("error 3" lines) or the stop
// it gave.
struct ClaimedName {
  bool as_asked = false;  // the name asked for was unique as it is (`name` stays empty)
  Text255 name;
  Journal journal;
};

// The names of a stretch, in the order its reader asks for them.
struct ClaimedNames {
  std::vector<ClaimedName> names;
  std::size_t next = 0;

  // The next name, for a reader that asks for `asked`: writes its journal to `console` (the
  // stop included) and gives the unique form. Error 213 when more names are asked for than
  // were claimed.
  Text255 Take(const Text255& asked, Console& console, RecordWriter& log);
};

}  // namespace wrenbic
