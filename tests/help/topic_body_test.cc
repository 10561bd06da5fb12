/*
 * Exercises the storage behind a help topic: lists of link keys, lists of text lines, the body
 * that holds both, the entry that owns a body, and the short copy routine. Several tests apply the
 * same operations to a list and to a plain vector of strings, then compare the two through copies.
 * Calls expected to fail run inside a helper that turns the thrown stop into a value, so its exit
 * code can be checked. The limits tested throughout are 255 characters to a text and 65535 entries
 * to a list. The last tests add a swap store over an in-memory file system and check what a
 * finished entry still holds in memory.
 */
#include "help/topic_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "help/swap_store.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"
#include "support/memory_file_system.h"
#include "text/limits.h"
#include "text/short_copy.h"

namespace wrenbic {
namespace {

// Copies the keys into strings of their own, so a comparison does not depend on the list's storage
// staying put.
std::vector<std::string> Targets(const LinkTargetList& list) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < list.size(); ++k) out.emplace_back(list[k]);
  return out;
}

// Runs f and hands back the RunStop it throws; an exception of another type passes through to the
// test framework.
template <typename F>
RunStop StopOf(F&& f) {
  try {
    f();
  } catch (const RunStop& stop) {
    return stop;
  }
  // ADD_FAILURE records the failure without leaving the function, so a value must still be
  // returned. Exit code 0 then differs from the list error codes the callers expect.
  ADD_FAILURE() << "the run did not stop";
  return RunStop{0, ""};
}

TEST(LinkTargetListTest, InsertsAtCountMinusN) {
  struct Case {
    std::size_t n;
    std::vector<std::string> expected;
  };
  // Starting from A B C, insert X with n.
  const std::vector<Case> cases = {
      {0, {"A", "B", "C", "X"}},  // appends
      {1, {"A", "B", "X", "C"}},  // before the last link
      {3, {"X", "A", "B", "C"}},  // n = count: the front, as InsertFirst
  };
  for (const Case& c : cases) {
    LinkTargetList list;
    // With n = 0 the position equals the count, so the keys end up in the order given.
    for (const char* key : {"A", "B", "C"}) list.Insert(key, 0);
    list.Insert("X", c.n);
    EXPECT_EQ(Targets(list), c.expected) << "n = " << c.n;
  }
  LinkTargetList list;
  list.Insert("A", 0);
  list.InsertFirst("F");
  list.InsertFirst("G");
  EXPECT_EQ(Targets(list), (std::vector<std::string>{"G", "F", "A"}));
  list.RemoveLast();
  EXPECT_EQ(Targets(list), (std::vector<std::string>{"G", "F"}));
}

TEST(LinkTargetListTest, KeysOfEveryLengthKeepTheirPlaces) {
  LinkTargetList list;
  std::vector<std::string> expected;
  // Each key goes before the last few recorded, as links found out of text order do.
  for (std::size_t i = 0; i < 40; ++i) {
    // Lengths run from 0 to 234 in steps of 6, with empty keys mixed in: i = 9 gives 54 times 'j',
    // i = 10 an empty key.
    const std::string key =
        i % 7 == 3 ? "" : std::string(i * 6 % 255, static_cast<char>('a' + i % 26));
    // The list refuses an n above its count. At i = 3 three keys are held and n is 3, so the key
    // goes to the front.
    const std::size_t n = std::min<std::size_t>(i % 4, expected.size());
    list.Insert(key, n);
    expected.insert(expected.end() - static_cast<std::ptrdiff_t>(n), key);
    // Compared after each insertion, so a misplaced key is reported at the step that caused it.
    ASSERT_EQ(Targets(list), expected) << i;
  }
  list.RemoveLast();
  expected.pop_back();
  list.Compact();
  EXPECT_EQ(Targets(list), expected);
}

// Compacted lists share larger blocks of memory: each keeps its own keys when lists are
// moved, dropped in any order, grown again after compaction and compacted once more.
TEST(LinkTargetListTest, CompactedListsKeepTheirKeysThroughMovesGrowthAndRelease) {
  std::vector<LinkTargetList> lists;
  std::vector<std::vector<std::string>> expected;
  // Length and letter both depend on list and position, so a key read from the wrong place tends
  // to show: list 1 starts with seven 'b', list 2 with fourteen 'c'.
  const auto key = [](std::size_t i, std::size_t k) {
    // Now and then a list too large to share a block.
    const std::size_t length = i % 97 == 5 ? 250 : (i * 7 + k * 3) % 41;
    return std::string(length, static_cast<char>('a' + (i + k) % 26));
  };
  for (std::size_t i = 0; i < 1500; ++i) {
    LinkTargetList list;
    expected.emplace_back();
    // Ordinary lists hold 0 to 8 keys, so empty ones are compacted too; list 5 and each 97th after
    // it hold 30 keys of 250 characters.
    for (std::size_t k = 0; k < (i % 97 == 5 ? 30 : i % 9); ++k) {
      list.Insert(key(i, k), 0);
      expected.back().push_back(key(i, k));
    }
    list.Compact();
    lists.push_back(std::move(list));
  }
  // Walking down from the end keeps i equal to the list's original number, since an erase shifts
  // just the lists already visited. List 15 is dropped, while list 10 grows and is compacted
  // again.
  for (std::size_t i = lists.size(); i-- > 0;) {
    if (i % 3 == 0) {
      lists.erase(lists.begin() + static_cast<std::ptrdiff_t>(i));
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (i % 5 == 0) {
      lists[i].Insert("grown", 0);
      expected[i].push_back("grown");
      lists[i].Compact();
    }
  }
  for (std::size_t i = 0; i < lists.size(); ++i) ASSERT_EQ(Targets(lists[i]), expected[i]) << i;
}

// Entries and bodies share chunks: each keeps its own fields whichever others go first, and
// one given back on another thread than the one that made it frees nothing still held.
TEST(TopicObjectsTest, EntriesAndBodiesKeepTheirFieldsWhileOthersAreFreedAnywhere) {
  std::vector<std::unique_ptr<TopicEntry>> entries;
  const auto name = [](std::size_t i) { return "entry " + std::to_string(i); };
  for (std::size_t i = 0; i < 3000; ++i) {
    auto entry = std::make_unique<TopicEntry>();
    entry->Name = Text255(name(i));
    entry->Number = static_cast<std::uint16_t>(i);
    entry->Body = std::make_unique<TopicBody>();
    entry->Body->SetTitle(Text255("title of " + name(i)));
    entry->Body->AddLinkTarget(name(i), 0);
    entries.push_back(std::move(entry));
  }
  std::vector<std::unique_ptr<TopicEntry>> elsewhere;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The entries fall into three equal groups: numbers 0, 3, 6 stay, 1, 4, 7 move to the other
    // vector and leave null here, and 2, 5, 8 are freed at once on this thread.
    if (i % 3 == 1) elsewhere.push_back(std::move(entries[i]));
    if (i % 3 == 2) entries[i].reset();
  }
  // The join makes the other thread's frees finish before the surviving entries are read.
  std::thread([&] { elsewhere.clear(); }).join();
  // The step of 3 visits the survivors alone; the slots between them are null and must not be
  // dereferenced.
  for (std::size_t i = 0; i < entries.size(); i += 3) {
    const TopicEntry& entry = *entries[i];
    ASSERT_EQ(entry.Name, name(i));
    ASSERT_EQ(entry.Number, i);
    ASSERT_EQ(entry.Body->Title, "title of " + name(i));
    ASSERT_EQ(Targets(entry.Body->LinkTargets), std::vector<std::string>{name(i)});
  }
}

TEST(LinkTargetListTest, PositionOutOfRangeIsError213) {
  LinkTargetList list;
  list.Insert("A", 0);
  // One key is held, so n = 2 would mean position -1.
  EXPECT_EQ(StopOf([&] { list.Insert("B", 2); }).exit_code, kErrorListPosition);
  // This removal must empty the list: had the refused insert left a key behind, the next
  // RemoveLast would succeed instead of stopping.
  list.RemoveLast();
  EXPECT_EQ(StopOf([&] { list.RemoveLast(); }).exit_code, kErrorListPosition);
}

TEST(LinkTargetListTest, HoldsAtMost65535Keys) {
  LinkTargetList list;
  for (std::size_t i = 0; i < kMaxListEntries; ++i) list.Insert("K", 0);
  // The literal pins the value of kMaxListEntries, which the loop above takes on trust.
  EXPECT_EQ(list.size(), 65535u);
  const RunStop stop = StopOf([&] { list.Insert("K", 0); });
  EXPECT_EQ(stop.exit_code, kErrorListFull);
  EXPECT_EQ(StopOf([&] { list.InsertFirst("K"); }).exit_code, kErrorListFull);
}

TEST(TopicBodyTest, HoldsAtMost65535Lines) {
  TopicBody body;
  // Empty lines count towards the limit as well, so the limit is on entries and not on bytes.
  for (std::size_t i = 0; i < kMaxListEntries; ++i) body.AddLine("");
  EXPECT_EQ(StopOf([&] { body.AddLine("one more"); }).exit_code, kErrorListFull);
  EXPECT_EQ(body.Lines.size(), 65535u);
}

TEST(TopicBodyTest, TextsAreCutTo255Characters) {
  TopicBody body(16, 16);
  body.AddLine(std::string(300, 'x'));
  // One character over the limit, the smallest length that has to be cut.
  body.SetTitle(std::string(256, 't'));
  body.AddLinkTarget(std::string(400, 'k'), 0);
  EXPECT_EQ(body.Lines[0].size(), 255u);
  EXPECT_EQ(body.Title.size(), 255u);
  EXPECT_EQ(body.LinkTargets[0].size(), 255u);
}

std::vector<std::string> Views(const LineList& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) out.emplace_back(lines.View(i));
  return out;
}

TEST(CopyShortTest, CopiesExactlyTheBytesAskedForAtEveryLength) {
  std::string source(300, '\0');
  // The pattern repeats after 53 bytes and stays within 'A' to 'u', so a copy from a slightly
  // wrong offset differs and '#' cannot come from the source.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 53);
  for (std::size_t n = 0; n <= 255; ++n) {
    // One guard byte on either side shows a write outside the n bytes. For n = 3 the copy starts
    // at source byte 7 and the target must read "#HIJ#".
    std::string target(n + 2, '#');
    CopyShort(target.data() + 1, source.data() + 7, n);
    EXPECT_EQ(target, "#" + source.substr(7, n) + "#") << n;
  }
}

TEST(LineListTest, HoldsTheLinesAsCountedTexts) {
  LineList lines;
  for (const char* text : {"AB", "", "C"}) lines.push_back(text);
  // Each text is stored as one length byte followed by its characters, so an empty line still
  // takes a byte.
  EXPECT_EQ(lines.Counted(), (std::string{2, 'A', 'B', 0, 1, 'C'}));
  EXPECT_EQ(Views(lines), (std::vector<std::string>{"AB", "", "C"}));
  EXPECT_EQ(lines.back(), "C");
  lines.pop_back();
  lines.push_back(std::string(300, 'x'));  // cut like every stored text
  EXPECT_EQ(lines.View(2).size(), 255u);
  EXPECT_EQ(lines.Counted().size(), 3u + 1u + 256u);
  lines.clear();
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(StopOf([&] { lines.pop_back(); }).exit_code, kErrorListPosition);
}

TEST(LineListTest, AReleasedListKeepsItsCountOfEmptyLines) {
  LineList lines;
  lines.push_back("one");
  lines.push_back("two");
  lines.Release();
  EXPECT_TRUE(lines.released());
  EXPECT_EQ(Views(lines), (std::vector<std::string>{"", ""}));
  // No length bytes remain either, so after a release the counted form no longer tells how many
  // lines there are; size() does.
  EXPECT_TRUE(lines.Counted().empty());
  lines.push_back("three");  // the released lines stay in their places, empty
  EXPECT_EQ(Views(lines), (std::vector<std::string>{"", "", "three"}));
}

// Room given back by one list is taken up by the next that grows: lists filled while others
// grow, give back and compact keep exactly their own texts.
TEST(LineListTest, ListsGrowingInTurnKeepTheirOwnTexts) {
  // The letter names the owning list and the number the entry, so text from another list's block
  // is recognised. Entry 41 of list a is "aa41".
  const auto text = [](char list, int i) {
    return std::string(1 + i % 40, list) + std::to_string(i);
  };
  LineList a;
  LineList b;
  LinkTargetList ka;
  LinkTargetList kb;
  for (int i = 0; i < 300; ++i) {
    a.push_back(text('a', i));
    ka.Insert(Text255(text('a', i)), 0);
    // b and kb grow at a third of the pace, which interleaves their growth with that of a and ka;
    // both hold 100 entries after the loop.
    if (i % 3 == 0) {
      b.push_back(text('b', i));
      kb.Insert(Text255(text('b', i)), kb.size() / 2);
    }
  }
  a.Release();  // its blocks go spare
  ka.Compact();
  LineList c;
  LinkTargetList kc;
  for (int i = 0; i < 500; ++i) {
    // Numbers from 1000 up keep these texts distinct from those b took in the first loop.
    b.push_back(text('b', 1000 + i));
    c.push_back(text('c', i));
    kb.Insert(Text255(text('b', 1000 + i)), 0);
    kc.InsertFirst(Text255(text('c', i)));
  }
  EXPECT_EQ(a.size(), 300u);
  EXPECT_TRUE(a.Counted().empty());
  std::vector<std::string> b_expected;
  for (int i = 0; i < 300; i += 3) b_expected.push_back(text('b', i));
  for (int i = 0; i < 500; ++i) b_expected.push_back(text('b', 1000 + i));
  EXPECT_EQ(Views(b), b_expected);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(c.View(i), text('c', i)) << i;
  for (int i = 0; i < 300; ++i) ASSERT_EQ(ka[i], text('a', i)) << i;
  // InsertFirst reverses the order: the last key added, number 499, is at index 0.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(kc[i], text('c', 499 - i)) << i;
  ASSERT_EQ(kb.size(), 600u);
  // The first 100 keys went in at the middle, the next 500 were appended, so the appended ones
  // start at index 100.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(kb[100 + i], text('b', 1000 + i)) << i;
}

TEST(LineListTest, AssignCountedTakesExactlyTheGivenNumberOfTexts) {
  struct Case {
    std::string counted;
    std::size_t count;
    bool taken;
  };
  const Case cases[] = {
      {{1, 'a', 0}, 2, true},     // "a" and an empty line
      {"", 0, true},              // no lines
      {{1, 'a', 0}, 1, false},    // bytes left over
      {{1, 'a'}, 2, false},       // a text missing
      {{5, 'a', 'b'}, 1, false},  // a text cut short
  };
  for (const Case& c : cases) {
    LineList lines;
    // An earlier line shows both outcomes: a successful assignment replaces it, a refused one must
    // leave the list as it was.
    lines.push_back("old");
    EXPECT_EQ(lines.AssignCounted(c.counted, c.count), c.taken) << c.count;
    if (c.taken) {
      EXPECT_EQ(lines.size(), c.count);
      EXPECT_EQ(lines.Counted(), c.counted);
    } else {
      EXPECT_EQ(Views(lines), std::vector<std::string>{"old"});
    }
  }
}

class TopicEntryTest : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  StringConsole console;
  // Declared last because it is built from fs and console: members are constructed in order of
  // declaration and destroyed in reverse, so both outlive it.
  SwapStore swap{fs, console, "topics.swp", 2048};
};

TEST_F(TopicEntryTest, TakesTheBodyOverAndSwapsItsLinesOut) {
  auto body = std::make_unique<TopicBody>();
  body->AddLine(" first");
  body->AddLine("");
  body->AddLine(" third");
  body->SetSubtitle("sub");
  body->AddLinkTarget("214C00", 0);
  auto entry = MakeTopicEntry("INT 21", std::move(body), swap);
  // Ownership has passed to the entry, so the body is reached through entry->Body from here on.
  EXPECT_EQ(body, nullptr);
  EXPECT_EQ(entry->Name, "INT 21");
  EXPECT_EQ(entry->Number, 0);
  const TopicBody& b = *entry->Body;
  EXPECT_TRUE(b.Swapped);
  // The first record written to a new swap store starts at position 0.
  EXPECT_EQ(b.SwapPos, 0);
  ASSERT_EQ(b.Lines.size(), 3u);  // the items keep their places
  for (const Text255& line : b.Lines) EXPECT_TRUE(line.empty());
  // The subtitle leaves memory together with the lines, unlike the title and the link targets.
  EXPECT_TRUE(b.Subtitle.empty());
  EXPECT_EQ(b.LinkTargets.size(), 1u);  // link targets stay in memory
  EXPECT_EQ(b.Title, "INT 21");         // untitled: titled with the name
}

TEST_F(TopicEntryTest, KeepsATitleSetBeforehand) {
  auto titled = std::make_unique<TopicBody>();
  // The title differs from the name passed below, so the result shows which of the two was used.
  titled->SetTitle("DOS - Terminate");
  EXPECT_EQ(MakeTopicEntry("214C", std::move(titled), swap)->Body->Title, "DOS - Terminate");

  auto emptied = std::make_unique<TopicBody>();
  emptied->SetTitle("");  // an empty title is absent
  EXPECT_EQ(MakeTopicEntry("2130", std::move(emptied), swap)->Body->Title, "2130");

  auto nameless = MakeTopicEntry("", std::make_unique<TopicBody>(), swap);
  EXPECT_TRUE(nameless->Name.empty());
  EXPECT_TRUE(nameless->Body->Title.empty());
}

}  // namespace
}  // namespace wrenbic
