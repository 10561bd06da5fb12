#include "run/thread_setting.h"

namespace wrenbic {

namespace {

// How much of a refused setting its report shows.
constexpr std::size_t kShownBytes = 24;

// The setting as the report shows it: on one line, and not too long.
std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text.substr(0, kShownBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  if (text.size() > kShownBytes) shown += "...";
  return shown;
}

}  // namespace

std::optional<std::size_t> ParseThreadSetting(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t threads = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    threads = threads * 10 + static_cast<std::size_t>(c - '0');
    if (threads > kMostThreadsSetting) return std::nullopt;  // before it could overflow
  }
  return threads;
}

std::size_t ChooseWorkerThreads(const std::optional<std::string>& setting,
                                std::size_t default_threads, Console& console) {
  if (!setting) return default_threads;
  if (const std::optional<std::size_t> threads = ParseThreadSetting(*setting)) return *threads;
  console.Line(std::string(kThreadsVariable) + " \"" + Shown(*setting) +
               "\" is not a number from 0 to " + std::to_string(kMostThreadsSetting) +
               " - ignored");
  return default_threads;
}

}  // namespace wrenbic
