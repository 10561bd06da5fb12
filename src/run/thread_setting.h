#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace wrenbic {

// The environment variable that once set how many worker threads a run used. The run now
// works in one thread whatever it says; a value that is no such number is still reported.
inline constexpr char kThreadsVariable[] = "WRENBIC_THREADS";
// The most worker threads it may ask for.
inline constexpr std::size_t kMostThreadsSetting = 64;

// The worker threads a WRENBIC_THREADS text asks for: a decimal number of digits only
// (leading zeros allowed) from 0 to kMostThreadsSetting. Nothing for any other text, the
// empty one included.
std::optional<std::size_t> ParseThreadSetting(std::string_view text);

// The worker threads that `setting` (the variable's text, when it is set) asks for, else
// `default_threads`. A setting that is refused is reported on `console` in
// one line, and the default is used.
std::size_t ChooseWorkerThreads(const std::optional<std::string>& setting,
                                std::size_t default_threads, Console& console);

}  // namespace wrenbic
