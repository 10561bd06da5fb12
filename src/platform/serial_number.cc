/*
 * Counts from 1 in one shared atomic, whose increments stay unique even with relaxed ordering.
 */
#include "platform/serial_number.h"

#include <atomic>

namespace wrenbic {

std::uint64_t NextSerialNumber() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace wrenbic
