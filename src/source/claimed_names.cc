/*
 * Hands out names claimed ahead, one per call, replaying each name's journal first so that a
 * recorded stop comes before its use.
 */
#include "source/claimed_names.h"

#include "platform/run_stop.h"

namespace wrenbic {

Text255 ClaimedNames::Take(const Text255& asked, Console& console, RecordWriter& log) {
  if (next >= names.size()) Fatal(kErrorListPosition, "ClaimedNames.Take");
  const ClaimedName& claimed = names[next++];
  claimed.journal.WriteOutAll(console, log);
  return claimed.as_asked ? asked : claimed.name;
}

}  // namespace wrenbic
