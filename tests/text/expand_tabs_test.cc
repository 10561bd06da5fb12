/*
 * Checks HexByte on fixed values and ExpandTabs in three ways: hand-made lines, the cut at 255
 * characters, and random lines compared with a slower, simpler expansion. ExpandTabs changes its
 * Text255 in place, so each case fills a new one and reads it back.
 */
#include "text/expand_tabs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/hex_byte.h"

namespace wrenbic {
namespace {

TEST(HexByteTest, TwoUpperCaseDigits) {
  EXPECT_EQ(HexByte(0), "00");
  EXPECT_EQ(HexByte(10), "0A");
  EXPECT_EQ(HexByte(255), "FF");
}

TEST(ExpandTabsTest, TabStopsEveryEightColumns) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"\tX", std::string(8, ' ') + "X"},
      {"ABC\tX", "ABC" + std::string(5, ' ') + "X"},
      {"ABCDEFGH\tX", "ABCDEFGH" + std::string(8, ' ') + "X"},
      {"\t\t", std::string(16, ' ')},
      {"A\t\tB", "A" + std::string(15, ' ') + "B"},
      {"no tabs", "no tabs"},
  };
  for (const Case& c : cases) {
    Text255 t(c.in);
    ExpandTabs(t);
    EXPECT_EQ(t.str(), c.out) << c.in;
  }
}

TEST(ExpandTabsTest, CutsAt255Characters) {
  // The tab after 250 characters needs 6 spaces to reach column 256, but only 5 fit; "b", the
  // second tab and "c" are lost.
  Text255 t(std::string(250, 'a') + "\tb\tc");
  ExpandTabs(t);
  EXPECT_EQ(t.str(), std::string(250, 'a') + std::string(5, ' '));
}

TEST(ExpandTabsTest, AgreesWithTabByTabInsertion) {
  // The plain way: delete the first tab, insert spaces up to the next stop, cut, repeat.
  const auto plain = [](std::string s) {
    for (std::size_t p = s.find('\t'); p != std::string::npos; p = s.find('\t')) {
      s.erase(p, 1);
      s.insert(p, std::string(8 - p % 8, ' '));
      // Cutting in each round is fine, since expanding only moves later text to the right.
      if (s.size() > 255) s.resize(255);
    }
    return s;
  };
  // The fixed seed repeats the same lines in every run, so the printed `i` identifies a failing
  // one.
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    // Lengths run from 0 to 255, so the line fits a Text255 before any tab is expanded.
    std::string line(random() % 256, 'x');
    for (char& c : line) {
      if (random() % 5 == 0) c = '\t';
    }
    Text255 text(line);
    ExpandTabs(text);
    ASSERT_EQ(text.str(), plain(line)) << i;
  }
}

}  // namespace
}  // namespace wrenbic
