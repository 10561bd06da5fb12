#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/limits.h"

namespace wrenbic {

// Why a run ends before its normal end. Library code never exits the process: it throws a
// RunStop, which travels to the entry point; there the message is printed as one console line
// and the exit code returned.
struct RunStop {
  int exit_code;
  std::string message;  // the whole console line, without its line end
};

// Fatal run-time errors, reported as "Runtime error NNN at LOCATION.".
inline constexpr int kErrorOutOfMemory = 203;
inline constexpr int kErrorListPosition = 213;
inline constexpr int kErrorListFull = 214;

// Ends the run with "Runtime error " + three digits + " at " + where + "." and that code.
[[noreturn]] void Fatal(int code, std::string_view where);

// Ends the run with error 214 when a list that holds `count` entries cannot take one more.
inline void CheckRoom(std::size_t count, std::string_view where) {
  if (count >= kMaxListEntries) Fatal(kErrorListFull, where);
}

// Ends the run with a message of its own and exit code 1 ("Swapping error 2", ...).
[[noreturn]] void OrderlyStop(std::string_view message);

}  // namespace wrenbic
