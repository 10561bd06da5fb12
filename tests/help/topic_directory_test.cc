#include "help/topic_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/run_stop.h"
#include "text/upper_case.h"

namespace wrenbic {
namespace {

std::unique_ptr<TopicEntry> Entry(std::string_view name, int id) {
  auto e = std::make_unique<TopicEntry>();
  e->Name = Text255(name);
  e->Number = static_cast<std::uint16_t>(id);  // the registration index, until Renumber
  return e;
}

std::vector<std::string> Ids(const TopicDirectory& dir) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < dir.count(); ++i) ids.push_back(std::to_string(dir.at(i).Number));
  return ids;
}

// The ordering by repeated insertion, written out plainly: each new name goes to the
// leftmost position whose entry does not compare less (an absent entry always compares
// less; otherwise the upper-case forms are compared as unsigned bytes).
struct NaiveDirectory {
  std::vector<std::pair<std::string, int>> entries;  // name, id

  static bool Less(const std::string& a, const std::string& b) {
    if (a.empty()) return true;
    const std::string ua = UpperCopy(std::string_view(a)), ub = UpperCopy(std::string_view(b));
    for (std::size_t i = 0; i < ua.size() && i < ub.size(); ++i) {
      const auto ca = static_cast<unsigned char>(ua[i]), cb = static_cast<unsigned char>(ub[i]);
      if (ca != cb) return ca < cb;
    }
    return ua.size() < ub.size();
  }
  std::size_t Search(const std::string& b) const {
    std::size_t pos = 0;
    while (pos < entries.size() && Less(entries[pos].first, b)) ++pos;
    return pos;
  }
  void Insert(const std::string& name, int id) {
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(Search(name)), {name, id});
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(std::to_string(e.second));
    return ids;
  }
};

TEST(TopicDirectory, OrderRules) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // in registration order; ids are the indices
    std::vector<std::string> order;  // ids in directory order
  };
  const Case cases[] = {
      {"equal names: the later registration first", {"Foo", "FOO"}, {"1", "0"}},
      {"a proper prefix first", {"INT 21", "INT 2"}, {"1", "0"}},
      {"first differing upper-case byte decides", {"abd", "ABC", "aBb"}, {"2", "1", "0"}},
      {"absent names first, in registration order", {"A", "", "B", ""}, {"1", "3", "0", "2"}},
      {"bytes compare unsigned", {"\xE9", "z", "\x7F"}, {"1", "2", "0"}},
      {"code page 866 lower case is blind", {"\xA0x", "\x80w"}, {"1", "0"}},
      {"space sorts before digits", {"214B", " Index", "0"}, {"1", "2", "0"}},
  };
  for (const Case& c : cases) {
    TopicDirectory dir;
    for (std::size_t i = 0; i < c.names.size(); ++i) dir.Insert(Entry(c.names[i], int(i)));
    EXPECT_EQ(Ids(dir), c.order) << c.what;
  }
}

TEST(TopicDirectory, MatchesRepeatedInsertionOnRandomMix) {
  std::mt19937 rng(12345);
  const std::string alphabet = "aAbB1 \xA0\x80\xFF";
  // Short names, long ones that share their first eight bytes or more, and longer ones that
  // share sixteen or more (the directory orders by the first eight bytes, then by the next
  // eight, and compares the rest only on a tie).
  const auto short_name = [&] {
    std::string name;
    const int len = int(rng() % 4);
    for (int j = 0; j < len; ++j) name += alphabet[rng() % alphabet.size()];
    return name;
  };
  const auto long_name = [&] {
    std::string name = std::string("INT 21aA").substr(0, 6 + rng() % 3);
    const int len = int(rng() % 6);
    for (int j = 0; j < len; ++j) name += alphabet[rng() % alphabet.size()];
    return name;
  };
  const auto longer_name = [&] {
    std::string name = std::string("INT 21aA INT 21a").substr(0, 14 + rng() % 3);
    const int len = int(rng() % 6);
    for (int j = 0; j < len; ++j) name += alphabet[rng() % alphabet.size()];
    return name;
  };
  for (const auto& make :
       {std::function<std::string()>(short_name), std::function<std::string()>(long_name),
        std::function<std::string()>(longer_name)}) {
    for (int round = 0; round < 200; ++round) {
      TopicDirectory dir;
      NaiveDirectory naive;
      const int n = int(rng() % 40);
      for (int i = 0; i < n; ++i) {
        const std::string name = make();
        dir.Insert(Entry(name, i));
        naive.Insert(name, i);
        // Reading in the middle of the registrations must not spoil the later order.
        if (rng() % 8 == 0) {
          ASSERT_EQ(Ids(dir), naive.Ids());
        }
      }
      ASSERT_EQ(Ids(dir), naive.Ids()) << "round " << round;
      for (int probe = 0; probe < 10; ++probe) {
        const std::string key = make();
        bool found = true;
        const std::size_t pos = dir.Search(key, &found);
        ASSERT_EQ(pos, naive.Search(key)) << "key '" << key << "'";
        const bool equal = pos < naive.entries.size() && !naive.entries[pos].first.empty() &&
                           UpperCopy(std::string_view(naive.entries[pos].first)) ==
                               UpperCopy(std::string_view(key));
        ASSERT_EQ(found, equal);
      }
    }
  }
}

TEST(TopicDirectory, SearchUpperNameAndRenumber) {
  TopicDirectory dir;
  dir.Insert(Entry("int 21", 0));
  dir.Insert(Entry("", 1));
  dir.Insert(Entry("Ports", 2));
  bool found = true;
  EXPECT_EQ(dir.Search("zzz", &found), 3u);
  EXPECT_FALSE(found);
  EXPECT_EQ(dir.Search("INT 21", &found), 1u);
  EXPECT_TRUE(found);
  EXPECT_EQ(dir.Search("INT 2", &found), 1u);
  EXPECT_FALSE(found);
  EXPECT_EQ(dir.Search("", &found), 1u);  // an absent name never compares equal
  EXPECT_FALSE(found);
  EXPECT_EQ(dir.UpperName(1), "INT 21");
  EXPECT_EQ(dir.UpperName(0), "");
  dir.Renumber();
  for (std::size_t i = 0; i < dir.count(); ++i) EXPECT_EQ(dir.at(i).Number, i + 1);
  EXPECT_EQ(dir.at(2).Name, "Ports");
}

TEST(TopicDirectory, PositionOutOfRangeIsError213) {
  TopicDirectory dir;
  try {
    dir.at(0);
    FAIL();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exit_code, 213);
    EXPECT_EQ(stop.message.rfind("Runtime error 213 at ", 0), 0u);
  }
  dir.Insert(Entry("A", 0));
  EXPECT_THROW(dir.UpperName(1), RunStop);
  EXPECT_NO_THROW(dir.at(0));
}

TEST(TopicDirectory, FullDirectoryIsError214) {
  TopicDirectory dir;
  for (int i = 0; i < 65535; ++i) dir.Insert(Entry("", i));
  try {
    dir.Insert(Entry("", 65535));
    FAIL();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exit_code, 214);
  }
  EXPECT_EQ(dir.count(), 65535u);
}

// A cleared directory is empty at once and takes new entries as a new one would.
TEST(TopicDirectory, ClearedDirectoryStartsAfresh) {
  TopicDirectory dir;
  for (int i = 0; i < 500; ++i) dir.Insert(Entry("T" + std::to_string(i), i));
  dir.PrefixIndex();
  const std::uint64_t before = dir.state();
  dir.Clear();
  EXPECT_EQ(dir.count(), 0u);
  EXPECT_NE(dir.state(), before);
  dir.Insert(Entry("b", 1));
  dir.Insert(Entry("A", 2));
  bool found = false;
  EXPECT_EQ(dir.Search("B", &found), 1u);
  EXPECT_TRUE(found);
  EXPECT_EQ(dir.at(0).Name, "A");
}

}  // namespace
}  // namespace wrenbic
