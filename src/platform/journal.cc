/*
 * Collects console text and log records in two separate strings and replays any stretch of them
 * between two marks, with a kept exception rethrown last.
 */
#include "platform/journal.h"

#include <utility>

namespace wrenbic {

void Journal::Stop(std::exception_ptr stop) {
  if (!stop_) stop_ = std::move(stop);
}

// Offsets are bytes: marks 3 and 8 pass on five. The stop is not looked at here.
void Journal::WriteOut(Mark from, Mark to, Console& console, RecordWriter& log) const {
  if (to.console > from.console) {
    console.Write(std::string_view(console_).substr(from.console, to.console - from.console));
  }
  if (to.log > from.log)
    log.WriteRecords(std::string_view(log_).substr(from.log, to.log - from.log));
}

void Journal::WriteOutRest(Mark from, Console& console, RecordWriter& log) const {
  WriteOut(from, Now(), console, log);
  // Thrown only after the writes, so output from before the stop still appears.
  if (stop_) std::rethrow_exception(stop_);
}

void Journal::WriteOutAll(Console& console, RecordWriter& log) const {
  WriteOutRest(Mark{}, console, log);
}

void Journal::Clear() {
  console_.clear();
  log_.clear();
  stop_ = nullptr;
}

}  // namespace wrenbic
