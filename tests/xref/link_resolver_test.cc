/*
 * Checks how a topic's link keys turn into topic numbers, and what goes to the console when no
 * name is near enough. The table tests build a small directory, give a holder topic one key,
 * resolve link 0 and compare number and console text together. Other tests ask one resolver
 * repeatedly: for several topics, after a late insertion, or after Prepare. The random test sets
 * the indexed resolver against NaiveResolver, so a rule changed in one must change in the other. A
 * failed link also yields 1, so the number alone does not prove a hit; the console text has to be
 * checked with it.
 */
#include "xref/link_resolver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/run_stop.h"
#include "text/upper_case.h"

namespace wrenbic {
namespace {

// A topic listed without a title gets its name as title, which counts when a key carries a
// qualifier, since qualifiers are looked up in titles.
struct Named {
  std::string name;
  std::string title = {};
};

// Builds a directory ready to be searched. Numbers come from Renumber and not from the place in
// the list, so tests ask NumberOf instead of counting rows.
std::unique_ptr<TopicDirectory> MakeDirectory(const std::vector<Named>& topics) {
  auto dir = std::make_unique<TopicDirectory>();
  for (const Named& t : topics) {
    auto e = std::make_unique<TopicEntry>();
    e->Name = Text255(t.name);
    e->Body = std::make_unique<TopicBody>();
    e->Body->Title = Text255(t.title.empty() ? t.name : t.title);
    dir->Insert(std::move(e));
  }
  // Has to follow the last insertion, because Resolve and NumberOf both hand out these numbers.
  dir->Renumber();
  return dir;
}

// A topic that is not part of any directory and has one link, index 0. Its title heads the "not
// found" and "approximate match" reports.
TopicBody Holder(std::string_view key) {
  TopicBody body;
  body.Title = Text255("Holder topic");
  body.AddLinkTarget(Text255(key), 0);
  return body;
}

// An unknown name marks the test as failed but does not end it; the 0 then goes into the caller's
// comparison.
std::uint16_t NumberOf(const TopicDirectory& dir, std::string_view name) {
  for (std::size_t i = 0; i < dir.count(); ++i) {
    if (dir.at(i).Name == name) return dir.at(i).Number;
  }
  ADD_FAILURE() << "no topic " << name;
  return 0;
}

// A row belongs here if its name is at most one character longer than the prefix that found it, or
// if a qualifier or a fallback settles the choice.
TEST(LinkResolver, ResolvesSilently) {
  struct Case {
    const char* what;
    // In the qualifier rows with a hit, the nearer name has a title that lacks the qualifier. For
    // the key @000, @0001 is at distance 1 and @00012 at distance 2, so a title wrongly taken as a
    // match would show up as the wrong topic.
    std::vector<Named> topics;
    std::string key;
    std::string target;
  };
  // Distance is name length minus prefix length. 214B05D finds nothing whole or as 214B05; 214B0
  // meets 214B00D at distance 2, then 214B meets 214BD at distance 1, which wins. The prefix has
  // four characters, so INT 21 is not tried.
  const Case cases[] = {
      {"exact, any case", {{"214B00D"}, {"214BD"}}, "214b00d", "214B00D"},
      {"second pass: the key without its category letter", {{"214B00X"}}, "214B00D", "214B00X"},
      {"second pass: an equal shortened key first", {{"214B00X"}, {"214B00"}}, "214B00D", "214B00"},
      {"second pass: the first of equally short names", {{"2101B"}, {"2101A"}}, "2101D", "2101A"},
      {"the shorter wins", {{"ABCDEFG"}, {"ABCDE"}, {"ABCDEF"}}, "ABCDX", "ABCDE"},
      {"214B05D finds 214BD by the prefix 214B",
       {{"214B00D"}, {"214BD"}, {"INT 21"}},
       "214B05D",
       "214BD"},
      {"interrupt key with only register-qualified names",
       {{"214B00BX0001D"}, {"INT 21"}},
       "214B00D",
       "INT 21"},
      {"interrupt key without any candidate", {{"INT 21"}, {"22XY"}}, "2110D", "INT 21"},
      {"interrupt key one longer than a three-character prefix",
       {{"21AB"}, {"INT 21"}},
       "21AQQ",
       "INT 21"},
      {"interrupt key one longer than a four-character prefix",
       {{"21ABC"}, {"INT 21"}},
       "21ABQ",
       "21ABC"},
      {"port key far from every name", {{"P0060X1"}, {"Ports"}}, "P0061D", "Ports"},
      {"port key with X digits, lower case", {{"Ports"}}, "p00x1d", "Ports"},
      {"port key one longer than a four-character prefix",
       {{"P0060"}, {"Ports"}},
       "P006XQ",
       "Ports"},
      {"port key one longer than a five-character prefix",
       {{"P00601"}, {"Ports"}},
       "P0060Q",
       "P00601"},
      {"qualifier picks the title that holds it",
       {{"@00001234", "foo"}, {"@0000123456", "Bar Driver"}},
       "@0000123\"driver\"",
       "@0000123456"},
      {"qualifier held by no title: the fallback applies",
       {{"2101A", "other"}, {"INT 21"}},
       "2101\"zzz\"",
       "INT 21"},
      {"a quote only at the end is an empty qualifier", {{"ABC"}}, "ABC\"", "ABC"},
      {"qualifier in any case past the first sixteen bytes of a long title",
       {{"@0001", "drive drives driven drive-r drivel dri"}, {"@00012", "A longer title, dRiVeR"}},
       "@000\"driver\"",
       "@00012"},
      {"qualifier at a sixteen-byte boundary of a title full of its first letter",
       {{"@0001", "dddddddddddddddd ddrivedriveDRIVE"},
        {"@00012", "xxxxxxxxxxxxxxxxdriver xxxxxxxxxxxxxxxx"}},
       "@000\"driver\"",
       "@00012"},
      {"Cyrillic qualifier held in lower case by a long title",
       {{"@0001", "\x90 \x91\xe0 \xe1 \x90\xe2 0123456789"},
        {"@00012", "0123456789abcdefgh \xe0\xe1x"}},
       "@000\"\xe0\xe1\"",
       "@00012"},
      {"table key #0123 finds #0124", {{"#0124"}, {"#0200"}}, "#0123", "#0124"},
      {"a one-character key is searched for whole", {{"AB"}, {"A"}}, "a", "A"},
      {"the empty key finds a one-character name", {{"XY"}, {"Q"}}, "", "Q"},
  };
  for (const Case& c : cases) {
    // Directory, console and resolver are new for each row, so no row can lean on an earlier one.
    auto dir = MakeDirectory(c.topics);
    StringConsole console;
    DirectoryLinkResolver resolver(console);
    TopicBody holder = Holder(c.key);
    EXPECT_EQ(resolver.Resolve(0, *dir, holder), NumberOf(*dir, c.target)) << c.what;
    EXPECT_EQ(console.text(), "") << c.what;
  }
}

// Rows that must leave a report. A malformed key is reported for its format and may still find its
// topic, as AB"CD does; the other rows fail and give 1.
TEST(LinkResolver, Reports) {
  struct Case {
    const char* what;
    std::vector<Named> topics;
    std::string key;
    std::string target;  // empty: topic 1
    std::string console;
  };
  // For 21Q, the prefix 21 meets 21XYZW at distance 4, so INT 21 is tried. It is absent, and the
  // search stops at INTERRUPTS because a space sorts before E. The report then names INTERRUPTS,
  // no longer 21XYZW.
  const Case cases[] = {
      {"not found",
       {{" Index"}, {"ABC"}},
       "zz1",
       "",
       "Holder topic\nerror searching for - zz1\nfound match         - \n"},
      {"approximate match",
       {{"CMOSX"}, {"CM00"}},
       "CMQQ",
       "",
       "Holder topic\napproximate match to - CMQQ\nis                   - CM00\n"},
      {"quote inside the key: searched for whole",
       {{"AB\"CDE"}},
       "ab\"cd",
       "AB\"CDE",
       "error in keyword format - AB\"CD\n"},
      {"qualifier held by no title and no fallback",
       {{"@00001234", "foo"}},
       "@0000123\"zzz\"",
       "",
       "Holder topic\nerror searching for - @0000123\"zzz\"\nfound match         - \n"},
      {"interrupt fallback misses: the stop position is named",
       {{"21XYZW"}, {"INTERRUPTS"}},
       "21Q",
       "",
       "error searching for - INT 21\nHolder topic\napproximate match to - 21Q\n"
       "is                   - INTERRUPTS\n"},
      {"interrupt fallback misses past the last entry",
       {{"21XYZW"}},
       "21Q",
       "",
       "error searching for - INT 21\nHolder topic\napproximate match to - 21Q\n"
       "is                   - \n"},
      {"interrupt fallback misses without a candidate",
       {{"IN"}, {"INT 22"}},
       "21",
       "",
       "error searching for - INT 21\nHolder topic\nerror searching for - 21\n"
       "found match         - INT 22\n"},
      {"port fallback misses (the name was claimed by a keyword)",
       {{"Ports_01"}},
       "P1234Z",
       "",
       "error searching for - PORTS\nHolder topic\nerror searching for - P1234Z\n"
       "found match         - Ports_01\n"},
      {"one-character key: no fallback looks past its end",
       {{"2ABC"}, {"INT 2A"}},
       "2",
       "",
       "Holder topic\napproximate match to - 2\nis                   - 2ABC\n"},
      {"the empty key over a longer name",
       {{"XY"}},
       "",
       "",
       "Holder topic\napproximate match to - \nis                   - XY\n"},
      {"the empty key over absent names only",
       {{""}},
       "",
       "",
       "Holder topic\nerror searching for - \nfound match         - \n"},
  };
  for (const Case& c : cases) {
    auto dir = MakeDirectory(c.topics);
    StringConsole console;
    DirectoryLinkResolver resolver(console);
    TopicBody holder = Holder(c.key);
    // The 1 is what a failed link gets, not the number of the name in the report: 21Q names
    // INTERRUPTS, the second entry, and still gives 1.
    const std::uint16_t want = c.target.empty() ? 1 : NumberOf(*dir, c.target);
    EXPECT_EQ(resolver.Resolve(0, *dir, holder), want) << c.what;
    EXPECT_EQ(console.text(), c.console) << c.what;
  }
}

// Two topics share the key 21Q, so a resolver that remembers an outcome must still write the
// report anew, with the title of the topic that asks. The second round expects the same text
// again.
TEST(LinkResolver, RepeatsTheReportsOfAKeyForEveryLinkUnderItsOwnTitle) {
  auto dir = MakeDirectory({{"21XYZW"}, {"ABC"}, {"INTERRUPTS"}});
  StringConsole console;
  DirectoryLinkResolver resolver(console);
  TopicBody first = Holder("21Q");
  first.Title = Text255("First");
  // A malformed key whose INT fallback misses and stops at INTERRUPTS, which it then gets.
  first.AddLinkTarget(Text255("ab\"c"), 0);
  // An exact hit between failing keys; it must add nothing to the expected text.
  first.AddLinkTarget(Text255("abc"), 0);
  first.AddLinkTarget(Text255("zz"), 0);
  TopicBody second = Holder("21Q");
  second.Title = Text255("Second");
  for (int round = 0; round < 2; ++round) {
    console.Clear();
    EXPECT_EQ(resolver.Resolve(0, *dir, first), 1);
    EXPECT_EQ(resolver.Resolve(0, *dir, second), 1);
    // AB"C shortened to AB meets ABC at distance 1, but on two characters only, so INT AB is tried
    // and missed. The distance stays 1, which still counts as a hit, so the entry where the search
    // stopped is returned without a title line.
    EXPECT_EQ(resolver.Resolve(1, *dir, first), NumberOf(*dir, "INTERRUPTS"));
    EXPECT_EQ(resolver.Resolve(2, *dir, first), NumberOf(*dir, "ABC"));
    EXPECT_EQ(resolver.Resolve(3, *dir, first), 1);
    // The same link asked twice in a row has to be reported twice.
    EXPECT_EQ(resolver.Resolve(3, *dir, first), 1);
    EXPECT_EQ(console.text(),
              "error searching for - INT 21\nFirst\napproximate match to - 21Q\n"
              "is                   - INTERRUPTS\n"
              "error searching for - INT 21\nSecond\napproximate match to - 21Q\n"
              "is                   - INTERRUPTS\n"
              "error in keyword format - AB\"C\nerror searching for - INT AB\n"
              "First\nerror searching for - zz\nfound match         - \n"
              "First\nerror searching for - zz\nfound match         - \n")
        << "round " << round;
  }
}

TEST(LinkResolver, SurplusLinkStopsTheRun) {
  auto dir = MakeDirectory({{"ABC"}});
  StringConsole console;
  DirectoryLinkResolver resolver(console);
  TopicBody holder = Holder("ABC");
  EXPECT_EQ(resolver.Resolve(0, *dir, holder), 1);
  try {
    // The holder has one link, so index 1 is just past the end. That ends the run with an
    // exception instead of giving topic 1.
    resolver.Resolve(1, *dir, holder);
    FAIL();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exit_code, 1);
    EXPECT_EQ(stop.message, "Internal error - invalid keyword number");
  }
  EXPECT_EQ(console.text(), "");  // the entry point prints the message
}

TEST(LinkResolver, FollowsLateRegistrations) {
  auto dir = MakeDirectory({{"QRSTUV"}});
  StringConsole console;
  DirectoryLinkResolver resolver(console);
  TopicBody holder = Holder("QRSX");
  EXPECT_EQ(resolver.Resolve(0, *dir, holder), 1);  // approximate: QRSTUV
  auto e = std::make_unique<TopicEntry>();
  e->Name = Text255("qrst");
  e->Body = std::make_unique<TopicBody>();
  dir->Insert(std::move(e));
  dir->Renumber();
  console.Clear();
  // QRSX shortened to QRS met QRSTUV at distance 3, too far. The new name is at distance 1 from
  // the same prefix, so an outcome kept from before the insertion would be wrong here.
  EXPECT_EQ(resolver.Resolve(0, *dir, holder), NumberOf(*dir, "qrst"));
  // This is the telling check: the failed link above gave 1 too, and only a real hit is silent.
  EXPECT_EQ(console.text(), "");
}

// Prepare works every link out before the topics are written; asked in directory order
// (topics without links asking nothing), the resolver then gives what it gives unprepared,
// reports included, and a body outside the directory is still resolved by its keys.
TEST(LinkResolver, PreparedLinksResolveAsUnprepared) {
  auto dir = MakeDirectory({{"21XYZW"}, {"ABC"}, {"INTERRUPTS"}, {"PLAIN"}, {"ZED"}});
  // Row i holds the keys of entry i, which works because the names above are already in directory
  // order. Places left out are null pointers and get skipped.
  const char* const keys[][3] = {{"21Q", "abc", "zz"}, {}, {"ab\"c", "ABC", nullptr}, {}, {"zed"}};
  for (std::size_t i = 0; i < dir->count(); ++i) {
    for (const char* key : keys[i]) {
      if (key != nullptr) dir->at(i).Body->AddLinkTarget(Text255(key), 0);
    }
  }
  TopicBody outside = Holder("21Q");
  StringConsole prepared_console;
  StringConsole plain_console;
  DirectoryLinkResolver prepared(prepared_console);
  DirectoryLinkResolver plain(plain_console);
  // Comes after the links are added, and is the one difference between the two resolvers.
  prepared.Prepare(*dir);
  for (std::size_t i = 0; i < dir->count(); ++i) {
    const TopicBody& body = *dir->at(i).Body;
    for (std::size_t k = 0; k < body.LinkTargets.size(); ++k) {
      EXPECT_EQ(prepared.Resolve(k, *dir, body), plain.Resolve(k, *dir, body)) << i << " " << k;
    }
    // The outside body is asked in the middle of the ordered run, so the link of ZED, asked later,
    // shows whether the interruption upset the prepared answers.
    if (i == 2) {
      EXPECT_EQ(prepared.Resolve(0, *dir, outside), plain.Resolve(0, *dir, outside));
    }
  }
  // Without this, two empty consoles would pass the comparison below.
  EXPECT_NE(plain_console.text(), "");
  EXPECT_EQ(prepared_console.text(), plain_console.text());
  try {
    // Entry 4 has the single key zed, so link 1 is past its end even though the links were
    // prepared.
    prepared.Resolve(1, *dir, *dir->at(4).Body);
    FAIL();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.message, "Internal error - invalid keyword number");
  }
}

// The resolution written out as plainly as possible: a walk over every name that begins
// with each prefix. The indexed resolver must agree with it on every key.
struct NaiveResolver {
  // Gathers the expected console text and is never cleared, so each key needs a new object.
  std::string out;

  // Matching works on an upper-case copy; the final reports quote the key as stored, in its own
  // case.
  std::uint16_t Resolve(std::string_view stored, const TopicDirectory& dir, const TopicBody& body) {
    std::string s = UpperCopy(stored);
    std::string q;
    const std::size_t qp = s.find('"');
    if (qp != std::string::npos) {
      // A qualifier counts only when the key ends in a quote. In @0000123"DRIVER" the first quote
      // is at 8 of 16 characters, so 16 - 8 - 2 = 6 characters follow from 9. For a lone quote the
      // count wraps to a huge value, which substr clips to an empty qualifier.
      if (s.back() == '"') {
        q = s.substr(qp + 1, s.size() - qp - 2);
        s = s.substr(0, qp);
      } else {
        out += "error in keyword format - " + s + "\n";
      }
    }
    const std::string key = s;
    // 32767 stands for "no candidate yet"; it is also above 1, so the fallbacks treat it as too
    // far.
    int best = 32767;
    std::size_t best_length = 0;
    std::size_t chosen = SIZE_MAX;
    bool found = false;
    int pass = 0;
    do {
      bool unused;
      // Names with a common prefix are neighbours in the directory, so the walk starts where the
      // prefix is or would be and ends at the first name without it.
      for (std::size_t j = dir.Search(s, &unused); j < dir.count(); ++j) {
        const std::string n = UpperCopy(dir.at(j).Name.view());
        // An empty name would match the empty key at distance 0; it ends the walk instead.
        if (n.compare(0, s.size(), s) != 0 || (dir.at(j).Name.empty())) break;
        // Skips the name but walks on, since a later one with the same prefix may have the right
        // title.
        if (!q.empty() && UpperCopy(dir.at(j).Body->Title.view()).find(q) == std::string::npos) {
          continue;
        }
        const int d = int(n.size()) - int(s.size());
        // Strictly less, so the first of equally near names stays: 2101A before 2101B.
        if (d < best) best = d, best_length = s.size(), chosen = j;
      }
      // A hit for the whole key or for the key less one character ends the search. Later passes
      // run on down to two characters, because a shorter prefix can hold a nearer name.
      if (pass < 2 && best < 32767) found = true;
      if (!s.empty()) s.pop_back();
      ++pass;
    } while (!found && s.size() >= 2);
    // A title that holds the qualifier settles the choice, however much longer the name is.
    if (!q.empty() && best < 32767) best = 0;
    if (!found) found = best < 32767;
    // Indexes past the end count as "not a digit", so short and empty keys need no check of their
    // own.
    auto hex = [&](std::size_t i) {
      return i < key.size() &&
             std::string_view("0123456789ABCDEF").find(key[i]) != std::string::npos;
    };
    auto hexx = [&](std::size_t i) { return hex(i) || (i < key.size() && key[i] == 'X'); };
    // The fallbacks are open to a key with a qualifier only if no title held it.
    const bool open = q.empty() || best == 32767;
    std::string fb;
    // One character too many is accepted only on a prefix of four or more. 21AQQ meets 21AB on 21A
    // and goes to INT 21; 21ABQ meets 21ABC on 21AB and keeps it.
    if (open && (best > 1 || (best == 1 && best_length < 4)) && hex(0) && hex(1)) {
      // Here the prefix needs five characters: P006XQ meets P0060 on four and goes to PORTS,
      // P0060Q meets P00601 on five and stays.
      fb = "INT " + key.substr(0, 2);
    } else if (open && (best > 1 || (best == 1 && best_length < 5)) && !key.empty() &&
               key[0] == 'P' && hexx(1) && hexx(2) && hexx(3) && hexx(4)) {
      fb = "PORTS";
    }
    if (!fb.empty()) {
      bool exists;
      // Replaces the candidate even on a miss, so reports name the entry where this search
      // stopped, or nothing when it ran past the last one.
      chosen = dir.Search(fb, &exists);
      if (exists) {
        best = 0, found = true;
      } else {
        out += "error searching for - " + fb + "\n";
      }
    }
    const std::string name = chosen < dir.count() ? dir.at(chosen).Name.str() : "";
    if (found && best <= 1) return chosen < dir.count() ? dir.at(chosen).Number : 1;
    out += body.Title.str() + "\n";
    if (found) {
      out += "approximate match to - " + std::string(stored) + "\nis                   - " + name +
             "\n";
    } else {
      out +=
          "error searching for - " + std::string(stored) + "\nfound match         - " + name + "\n";
    }
    return 1;
  }
};

// Keys are told apart by the words that cover them: keys that are prefixes of one another,
// that differ in one byte anywhere, or that hold zero bytes each keep an outcome of their
// own, however many links share a topic.
TEST(LinkResolver, KeysAlikeInTheirBytesFindTheirOwnTopics) {
  const std::string text = "ABCDEFGHIJKLMNOPQRSTU";
  std::vector<std::string> names;
  for (std::size_t n = 2; n <= text.size(); ++n) {
    names.push_back(text.substr(0, n));
    std::string changed = names.back();
    // Z occurs nowhere in the text, so each changed name differs from every prefix, upper case or
    // not.
    changed[n / 2] = 'z';
    names.push_back(changed);
  }
  // The explicit length keeps the zero bytes; a plain literal would end at the first.
  names.push_back(std::string("AB\0", 3));
  names.push_back(std::string("AB\0\0", 4));
  std::vector<Named> topics;
  for (const std::string& name : names) topics.push_back({name});
  auto dir = MakeDirectory(topics);
  TopicBody& body = *dir->at(0).Body;
  // Adds every key twice, so the second half of the links repeats the first.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) body.AddLinkTarget(name, 0);
  }
  StringConsole console;
  DirectoryLinkResolver resolver(console);
  resolver.Prepare(*dir);
  for (std::size_t k = 0; k < body.LinkTargets.size(); ++k) {
    const std::string& name = names[k % names.size()];
    EXPECT_EQ(resolver.Resolve(k, *dir, body), NumberOf(*dir, name)) << k;
  }
  EXPECT_EQ(console.text(), "");
}

TEST(LinkResolver, IndexedMatchesNaiveWalkOnRandomDirectories) {
  // The fixed seed gives the same directories and keys in each run, so a failure can be repeated.
  std::mt19937 rng(4711);
  // Letters of both cases, Cyrillic ones among them, so that plain and other names and keys
  // both occur.
  const std::string alphabet =
      "21AbPxX4\" #\xA0\x80"
      "a";
  // Every other round, names and keys begin with a common stem of six to eight characters,
  // so that they tie on their first eight bytes and differ after them; some are longer than
  // sixteen.
  bool stems = false;
  // The stem is cut to six, seven or eight characters; from seven on it includes a quote, so those
  // keys are either qualified or malformed.
  auto random_text = [&](int max_len) {
    std::string t = stems ? std::string("21AbPx\"#").substr(0, 6 + rng() % 3) : "";
    const int len = int(rng() % (max_len + 1));
    for (int i = 0; i < len; ++i) t += alphabet[rng() % alphabet.size()];
    return t;
  };
  StringConsole console;
  DirectoryLinkResolver resolver(console);  // one resolver for every directory and key
  for (int round = 0; round < 600; ++round) {
    stems = round % 2 == 1;
    std::vector<Named> topics;
    const int n = int(rng() % 30);
    for (int i = 0; i < n; ++i) topics.push_back({random_text(10), random_text(3)});
    if (rng() % 2) topics.push_back({"INT 21", ""});
    if (rng() % 2) topics.push_back({"Ports", ""});
    auto dir = MakeDirectory(topics);
    for (int probe = 0; probe < 30; ++probe) {
      const std::string key = random_text(10);
      TopicBody holder = Holder(key);
      NaiveResolver naive;
      console.Clear();
      const std::uint16_t want = naive.Resolve(key, *dir, holder);
      // ASSERT ends the test at the first difference, which keeps one wrong rule from flooding the
      // output of 600 times 30 probes.
      ASSERT_EQ(resolver.Resolve(0, *dir, holder), want) << "key '" << key << "'";
      ASSERT_EQ(console.text(), naive.out) << "key '" << key << "'";
    }
  }
}

}  // namespace
}  // namespace wrenbic
