#include "help/unique_name.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "help/used_names.h"
#include "platform/console.h"
#include "platform/run_stop.h"
#include "text/upper_case.h"

namespace wrenbic {
namespace {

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
  for (int i = 0; i < 100; ++i) Unique("X");
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(Unique("X"), "X_100");
  EXPECT_EQ(console.text(), "error 3\n");
  console.Clear();
  EXPECT_EQ(Unique("X"), "X_101");
  EXPECT_EQ(console.text(), "error 3\nerror 3\n");
}

TEST_F(UniqueNameTest, FullLengthNameLosesItsFirstSuffix) {
  const std::string name(255, 'n');
  EXPECT_EQ(Unique(name), name);
  EXPECT_EQ(Unique(name), name.substr(0, 252) + "_02");
}

TEST_F(UniqueNameTest, EmptyNameIsANameLikeAnyOther) {
  EXPECT_EQ(Unique(""), "");
  EXPECT_EQ(Unique(""), "_01");
}

// The suffix search done the plain way: one try after the other against a sorted set, the
// candidate changed in place as the steps say.
class PlainNames {
 public:
  std::string Unique(const std::string& name) {
    std::string candidate = name.substr(0, 255);
    std::size_t suffix_length = 0;
    for (unsigned count = 1; used_.count(UpperCopy(std::string_view(candidate))) != 0; ++count) {
      candidate.resize(candidate.size() - suffix_length);
      if (count > 99) console += "error 3\n";
      const std::string digits = std::to_string(count);
      const std::string suffix = (digits.size() == 1 ? "_0" : "_") + digits;
      suffix_length = suffix.size();
      candidate = (candidate + suffix).substr(0, 255);
    }
    used_.insert(UpperCopy(std::string_view(candidate)));
    return candidate;
  }
  std::size_t size() const { return used_.size(); }
  std::string console;

 private:
  std::set<std::string> used_;
};

// UniqueName skips the suffixes it knows to be taken; whatever the order of the requests, its
// names and warnings are those of the plain search. The requests mix names in different
// letter case, names that already carry a suffix the search would try later, and names so
// long that the suffixes cut into them.

TEST_F(UniqueNameTest, AgreesWithThePlainSearchOnRandomRequests) {
  const std::string long_name(255, 'n');
  std::vector<std::string> bases = {"Foo",   "foo",       "FOO",     "Bar",
                                    "",      "_01",       "\xA0x",   "\x80X",
                                    "#0012", "Foo_01_01", long_name, long_name.substr(0, 253)};
  std::size_t warnings = 0;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    UsedNames used_here;
    StringConsole console_here;
    PlainNames plain;
    for (int request = 0; request < 2000; ++request) {
      std::string name = bases[random() % bases.size()];
      if (random() % 4 == 0) {
        // A name with a suffix of its own, such as a later try of the search would give.
        const unsigned n = 1 + random() % 250;
        name = name.substr(0, 251) + (n < 10 ? "_0" : "_") + std::to_string(n);
      }
      const std::string expected = plain.Unique(name);
      ASSERT_EQ(UniqueName(name, used_here, console_here).str(), expected) << request;
      ASSERT_EQ(console_here.text(), plain.console) << request;
      warnings += plain.console.size();
      console_here.Clear();
      plain.console.clear();
    }
    EXPECT_EQ(used_here.size(), plain.size());
  }
  EXPECT_GT(warnings, 0u) << "no request went beyond the 99th suffix";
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
