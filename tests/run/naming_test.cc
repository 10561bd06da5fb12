/*
 * Pins down how names and text are prepared for topics: bytes as hex digits, tabs as spaces, and
 * repeated names told apart by numbered suffixes. The suffix tests share a fixture whose used
 * names and console carry over between calls, so within one test the order of requests decides
 * each expected name.
 */
#include "run/naming.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/run_stop.h"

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

// The tab after column 250 would need six spaces to reach the stop at 256. Only five fit, so the
// text is full and "b", the second tab and "c" are dropped.
TEST(ExpandTabsTest, CutsAt255Characters) {
  Text255 t(std::string(250, 'a') + "\tb\tc");
  ExpandTabs(t);
  EXPECT_EQ(t.str(), std::string(250, 'a') + std::string(5, ' '));
}

class UniqueNameTest : public ::testing::Test {
 protected:
  std::string Unique(const std::string& name) { return UniqueName(name, used, console).str(); }
  UsedNames used;
  StringConsole console;
};

TEST_F(UniqueNameTest, SuffixesIgnoreLetterCase) {
  EXPECT_EQ(Unique("Tables"), "Tables");
  EXPECT_EQ(Unique("Tables"), "Tables_01");
  EXPECT_EQ(Unique("Tables"), "Tables_02");
  EXPECT_EQ(Unique("tables"), "tables_03");
  EXPECT_EQ(Unique("int 21"), "int 21");
  EXPECT_EQ(Unique("INT 21"), "INT 21_01");
  // Cyrillic letters of code page 866 count as the same name in either case.
  EXPECT_EQ(Unique("\xA0"), "\xA0");
  EXPECT_EQ(Unique("\x80"), "\x80_01");
  // Suffixed results are held as well: four for Tables, two for int 21 and two for the Cyrillic
  // letter.
  EXPECT_EQ(used.size(), 8u);
  EXPECT_TRUE(used.Contains("TABLES_03"));
  EXPECT_EQ(console.text(), "");
}

TEST_F(UniqueNameTest, TakenSuffixedNameIsSkipped) {
  EXPECT_EQ(Unique("Foo"), "Foo");
  EXPECT_EQ(Unique("Foo_01"), "Foo_01");
  EXPECT_EQ(Unique("Foo"), "Foo_02");
}

TEST_F(UniqueNameTest, ErrorThreeFromTheHundredthSuffix) {
  // The first request gets X itself and the other 99 take _01 to _99, all without a warning.
  for (int i = 0; i < 100; ++i) Unique("X");
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(Unique("X"), "X_100");
  EXPECT_EQ(console.text(), "error 3\n");
  console.Clear();
  EXPECT_EQ(Unique("X"), "X_101");
  // This request meets the taken _100 before it reaches _101, and each of the two tries warns.
  EXPECT_EQ(console.text(), "error 3\nerror 3\n");
}

TEST_F(UniqueNameTest, FullLengthNameLosesItsFirstSuffix) {
  const std::string name(255, 'n');
  EXPECT_EQ(Unique(name), name);
  // There is no room for _01 after 255 characters, so that number is spent without giving a new
  // name. The next try gives up the last three characters to hold _02.
  EXPECT_EQ(Unique(name), name.substr(0, 252) + "_02");
}

TEST_F(UniqueNameTest, EmptyNameIsANameLikeAnyOther) {
  EXPECT_EQ(Unique(""), "");
  EXPECT_EQ(Unique(""), "_01");
}

TEST(UsedNamesTest, FullSetEndsTheRunWithError214) {
  UsedNames used;
  for (int i = 0; i < 65535; ++i) used.Insert(std::to_string(i));
  used.Insert("7");  // already held: changes nothing
  try {
    used.Insert("one more");
    FAIL() << "no error";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exit_code, 214);
  }
}

}  // namespace
}  // namespace wrenbic
