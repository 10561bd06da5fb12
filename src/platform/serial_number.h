#pragma once

#include <cstdint>

namespace wrenbic {

// A number that no earlier call in this process gave, from any thread: for objects that
// name their state, so that whoever keeps results drawn from one can tell them apart.
std::uint64_t NextSerialNumber();

}  // namespace wrenbic
