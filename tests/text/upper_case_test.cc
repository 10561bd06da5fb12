#include "text/upper_case.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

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

// Texts of every length up to past sixteen, plain or holding a Cyrillic letter: the short
// plain ones come out as UpperCopy makes them, with the words of that form; the others are
// left to the caller.
TEST(UpperShortPlainTest, UpperCasesShortPlainTextsOnly) {
  const std::string letters = "aZ09_bY#\"qRst uvWxyz";
  for (std::size_t n = 0; n <= 18; ++n) {
    for (const bool cyrillic : {false, true}) {
      std::string text = letters.substr(0, n);
      if (cyrillic && n > 0) text[n / 2] = '\xA5';
      char out[16];
      TextWords words;
      const bool plain = n <= 16 && !(cyrillic && n > 0);
      ASSERT_EQ(UpperShortPlain(text, out, &words), plain) << n << " " << cyrillic;
      if (!plain) continue;
      const std::string upper = UpperCopy(std::string_view(text));
      EXPECT_EQ(std::string(out, n), upper) << n;
      const TextWords expected = WordsOf(upper);
      EXPECT_EQ(words.head, expected.head) << n;
      EXPECT_EQ(words.tail, expected.tail) << n;
    }
  }
}

}  // namespace
}  // namespace wrenbic
