/*
 * Ends a run by throwing, so destructors run on the way out.
 */
#include "platform/run_stop.h"

#include <cstdio>

namespace wrenbic {

void Fatal(int code, std::string_view where) {
  char digits[16];
  // Pads to at least three digits: 5 gives 005, 1234 stays whole.
  std::snprintf(digits, sizeof digits, "%03d", code);
  std::string message = "Runtime error ";
  message += digits;
  message += " at ";
  message += where;
  message += '.';
  throw RunStop{code, std::move(message)};
}

void OrderlyStop(std::string_view message) { throw RunStop{1, std::string(message)}; }

}  // namespace wrenbic
