#include "xref/line_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "xref/reference_table.h"

namespace wrenbic::line_scan {
namespace {

// The classes of s[0, n) one character after the other.
Classes Expected(const unsigned char* s, std::size_t n) {
  Classes classes;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (IsWordCharacter(s[i])) classes.word |= bit;
    if (IsGroupLetter(s[i])) classes.group |= bit;
    if (s[i] == '#' || s[i] == kLinkMark) classes.special |= bit;
    if (s[i] == kLinkMark) classes.marks |= bit;
  }
  return classes;
}

Classes Below(Classes classes, std::size_t n) {
  const std::uint64_t mask = n < 64 ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
  return {classes.word & mask, classes.group & mask, classes.special & mask, classes.marks & mask};
}

// Blocks of 64 characters (and what the scans may read after them), the bytes drawn mostly
// from around the edges of the classes, every byte now and then; every length from 0 to 64.
TEST(LineScan, BlockScansAgreeWithTheCharacterClasses) {
  const std::string_view edges = "/09:@AGHIJLMNOPQRSTUVWZ[`aghijlmnopqrstuvwz{#\x02\x03 \"-=";
  std::mt19937 random(4242);
  std::array<unsigned char, 64 + kReadPast> block{};
  for (int round = 0; round < 4000; ++round) {
    for (unsigned char& c : block) {
      c = random() % 3 == 0 ? static_cast<unsigned char>(random() % 256)
                            : static_cast<unsigned char>(edges[random() % edges.size()]);
    }
    if (round < 256) block.fill(static_cast<unsigned char>(round));  // each byte throughout
    for (std::size_t n = 0; n <= 64; ++n) {
      const Classes expected = Expected(block.data(), n);
      ASSERT_EQ(Below(ClassifyPortable(block.data(), n), n), expected) << round << " " << n;
      if (HasAvx2()) {
        ASSERT_EQ(Below(ClassifyAvx2(block.data(), n), n), expected) << round << " " << n;
      }
      for (const bool word_before : {false, true}) {
        std::uint64_t events_expected = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const bool after_word = i == 0 ? word_before : IsWordCharacter(block[i - 1]);
          if (block[i] == '#' || block[i] == kLinkMark ||
              (IsGroupLetter(block[i]) && !after_word)) {
            events_expected |= std::uint64_t{1} << i;
          }
        }
        std::uint64_t marks = 0;
        ASSERT_EQ(Events(block.data(), n, word_before, marks), events_expected)
            << round << " " << n;
        ASSERT_EQ(marks, expected.marks) << round << " " << n;
      }

      // The leads keep every mark and "#", and every group letter whose group's rows may
      // accept the two characters after it, and add nothing but other group letters.
      std::uint64_t lead_marks = 0;
      const std::uint64_t leads = Leads(block.data(), n, lead_marks);
      ASSERT_EQ(lead_marks, expected.marks) << round << " " << n;
      ASSERT_EQ(leads & ~(expected.special | expected.group), 0u) << round << " " << n;
      for (std::size_t i = 0; i < n; ++i) {
        const compiled::Group* group = compiled::GroupAt(block[i]);
        const bool wanted = (expected.special >> i & 1) != 0 ||
                            (group != nullptr && (group->may_accept[0][block[i + 1]] &
                                                  group->may_accept[1][block[i + 2]]) != 0);
        ASSERT_TRUE(!wanted || (leads >> i & 1) != 0) << round << " " << n << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace wrenbic::line_scan
