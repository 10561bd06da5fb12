#include "text/upper_case.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace wrenbic {
namespace {

// Every byte value at every place of the word, among neighbours that are letters of either
// case or other characters: the word form agrees with the table byte for byte, and gives way
// whenever a byte is 0x80 or above.
TEST(UpperAsciiWordTest, AgreesWithTheTableOrGivesWay) {
  const unsigned char neighbours[] = {'a', 'z', 'A', '`', '{', '@', '"', 0};
  for (unsigned place = 0; place < 8; ++place) {
    for (unsigned c = 0; c < 256; ++c) {
      for (const unsigned char neighbour : neighbours) {
        unsigned char bytes[8];
        std::memset(bytes, neighbour, 8);
        bytes[place] = static_cast<unsigned char>(c);
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        std::uint64_t upper = 0;
        ASSERT_EQ(UpperAsciiWord(word, &upper), c < 0x80) << c;
        if (c >= 0x80) continue;
        unsigned char got[8];
        std::memcpy(got, &upper, 8);
        for (unsigned i = 0; i < 8; ++i) ASSERT_EQ(got[i], UpperTable[bytes[i]]) << c << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace wrenbic
