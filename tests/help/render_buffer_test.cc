#include "help/render_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic {
namespace {

// Keeps every piece the buffer hands over.
struct PieceSink : RenderBuffer::Sink {
  void Take(std::string_view bytes) override { pieces.emplace_back(bytes); }
  std::vector<std::string> pieces;
};

// Whatever the sizes written, and whether through Append or straight into the room, the sink
// gets the bytes in order, in whole pieces of the size asked for (one or more at a time);
// only what Drain hands over at the end may be shorter.
TEST(RenderBufferTest, HandsItsBytesOverInPiecesOfOneSize) {
  struct Case {
    const char* name;
    std::size_t piece;
    std::size_t reserve;  // 0: the buffer grows as it must
    std::vector<std::size_t> writes;
  };
  const std::vector<Case> cases = {
      {"small writes", 64, 64 + 32, {5, 17, 1, 30, 63, 64, 2, 40, 9}},
      {"writes larger than a piece", 16, 0, {40, 3, 100, 16, 1}},
      {"exact pieces", 8, 8, {8, 8, 4, 4, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceSink sink;
    RenderBuffer buffer;
    if (c.reserve != 0) buffer.Reserve(c.reserve);
    buffer.DrainInto(&sink, c.piece);
    std::string all;
    bool append = false;
    for (std::size_t n : c.writes) {
      std::string bytes;
      for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>('a' + (all.size() + i) % 26);
      all += bytes;
      if (append) {
        buffer.Append(bytes);
      } else {
        char* out = buffer.Room(n);
        std::memcpy(out, bytes.data(), n);
        buffer.Wrote(out + n);
      }
      append = !append;
    }
    buffer.Drain();
    std::string joined;
    for (std::size_t i = 0; i < sink.pieces.size(); ++i) {
      joined += sink.pieces[i];
      if (i + 1 < sink.pieces.size()) {
        EXPECT_EQ(sink.pieces[i].size() % c.piece, 0u) << "piece " << i;
      }
      EXPECT_FALSE(sink.pieces[i].empty()) << "piece " << i;
    }
    EXPECT_EQ(joined, all);
  }
}

}  // namespace
}  // namespace wrenbic
