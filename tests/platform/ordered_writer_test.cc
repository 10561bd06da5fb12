#include "platform/ordered_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace wrenbic {
namespace {

// Blocks are written in the order handed over, by the pool's threads or (with none) at once;
// after a failed write nothing more is written, and the first error is kept.
TEST(OrderedWriter, WritesInOrderAndStopsAfterTheFirstFailure) {
  for (std::size_t threads : {0u, 1u, 3u}) {
    for (int fail_at : {-1, 40}) {
      WorkerPool pool(threads);
      std::string out;
      int writes = 0;
      OrderedWriter writer(
          pool,
          [&](const char* data, std::size_t n, int* error) {
            std::this_thread::sleep_for(std::chrono::microseconds(writes % 3 * 20));
            if (writes++ == fail_at) {
              *error = ENOSPC;
              return false;
            }
            out.append(data, n);
            return true;
          },
          3, 16);
      std::string expected;
      for (int b = 0; b < 100; ++b) {
        OrderedWriter::Block block = writer.Free();
        ASSERT_EQ(block.size(), 16u);
        const std::string text = std::to_string(b) + ",";
        std::memcpy(block.data(), text.data(), text.size());
        if (fail_at < 0 || b < fail_at) expected += text;
        writer.Write(std::move(block), text.size());
      }
      writer.Drain();
      EXPECT_EQ(out, expected) << threads << " threads";
      EXPECT_EQ(writer.failed(), fail_at >= 0);
      EXPECT_EQ(writer.error(), fail_at >= 0 ? ENOSPC : 0);
      EXPECT_EQ(writes, fail_at >= 0 ? fail_at + 1 : 100);
    }
  }
}

}  // namespace
}  // namespace wrenbic
