/*
 * Checks the path from the system's memory text to the figure a run is given: the MemAvailable
 * line is read as bytes, the count is held to a signed 32-bit range, and SystemMemoryInfo serves
 * one measured figure for both of its questions.
 */
#include "platform/memory_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace wrenbic {
namespace {

TEST(MemAvailableBytes, ReadsTheFigureInBytes) {
  struct Case {
    const char* text;
    std::int64_t bytes;
  };
  // The figure in kB is multiplied by 1024, so 6 gives 6144. Text without a usable figure gives
  // -1, which stays apart from a true 0.
  const Case cases[] = {
      {"MemTotal:       16303480 kB\nMemFree:         1022556 kB\n"
       "MemAvailable:   10180340 kB\nBuffers:          500 kB\n",
       10180340LL * 1024},
      {"MemAvailable: 6 kB\n", 6144},
      {"MemAvailable:\t0 kB", 0},
      {"MemTotal: 100 kB\nMemFree: 50 kB\n", -1},           // kernels before 3.14
      {"XMemAvailable: 7 kB\n", -1},                        // only a whole key counts
      {"XMemAvailable: 7 kB\nMemAvailable: 8 kB\n", 8192},  // ... the real one further down
      {"MemAvailable: lots\n", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MemAvailableBytes(c.text), c.bytes);
  }
}

TEST(ClampToInt32, KeepsTheRunsSigned32BitRange) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(ClampToInt32(6291456 - 1500), 6291456 - 1500);
  EXPECT_EQ(ClampToInt32(kMax), kMax);
  EXPECT_EQ(ClampToInt32(std::int64_t{kMax} + 1), kMax);
  // This is 2 to the power 34, whose low 32 bits are all zero: a plain cast would report no memory
  // at all.
  EXPECT_EQ(ClampToInt32(16LL << 30), kMax);
  EXPECT_EQ(ClampToInt32(-5), 0);
}

TEST(SystemMemoryInfo, MeasuresOnceAndServesTheSameFigure) {
  SystemMemoryInfo memory;
  std::int32_t free_bytes = memory.FreeBytes();
  EXPECT_GT(free_bytes, 0);
  EXPECT_EQ(memory.LargestBlock(), free_bytes);
  // Free memory changes from moment to moment, so equal answers depend on keeping the first
  // measurement.
  EXPECT_EQ(memory.FreeBytes(), free_bytes);
}

}  // namespace
}  // namespace wrenbic
