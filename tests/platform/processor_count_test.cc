/*
 * Checks how many processors the program allows itself: the parsing of a cpu.max text, then the
 * choice between affinity mask, machine count and cgroup limits, then the facts of the running
 * system. UsableProcessors takes its facts through the ProcessorFacts interface, so the table test
 * hands it a FakeFacts filled from one row, while the last test hands it SystemProcessorFacts and
 * pins a real thread to one processor.
 */
#include "platform/processor_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wrenbic {
namespace {

TEST(CpuMaxProcessors, RoundsTheQuotaUpToWholeProcessors) {
  struct Case {
    const char* text;
    std::optional<std::size_t> processors;
  };
  // The count is quota divided by period, rounded up: 200001 / 100000 gives 3 and 1000 / 100000
  // gives 1. A text without a limit and a garbled one both give nullopt, so the caller cannot tell
  // them apart. The last row's quota is the greatest 64-bit number: it gives no count although it
  // fits.
  const Case cases[] = {
      {"max 100000\n", std::nullopt},  // no limit
      {"150000 100000\n", 2},
      {"50000 100000\n", 1},
      {"1000 100000\n", 1},
      {"200000 100000\n", 2},
      {"200001 100000", 3},
      {"1600000 100000\n", 16},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"garbage\n", std::nullopt},
      {"150000\n", std::nullopt},  // no period
      {"150000 100000 1\n", std::nullopt},
      {"150000  100000\n", std::nullopt},
      {"0 100000\n", std::nullopt},
      {"150000 0\n", std::nullopt},
      {"-150000 100000\n", std::nullopt},
      {"1.5 1\n", std::nullopt},
      {"max\n", std::nullopt},
      {"99999999999999999999 100000\n", std::nullopt},  // beyond 64 bits
      {"18446744073709551615 1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CpuMaxProcessors(c.text), c.processors);
  }
}

// Answers from its fields. As built it knows nothing: no mask, no machine count, no files, a state
// for which the table expects one processor.
struct FakeFacts : ProcessorFacts {
  // One bit per processor, 64 to a word, lowest first: {0x1, 0x0, 0x8000000000000000} allows
  // processors 0 and 191.
  std::vector<std::uint64_t> mask;
  // Zero means unknown. The number counts only when the mask has no bit set.
  std::size_t machine = 0;
  std::map<std::string, std::string> files;

  std::vector<std::uint64_t> AffinityMask() const override { return mask; }
  std::size_t MachineProcessors() const override { return machine; }
  std::optional<std::string> FileText(const std::string& path) const override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

// Its lines read number:controllers:path; the v2 hierarchy's line has number 0 and no controllers,
// as in "0::/box".
constexpr const char* kCgroupFile = "/proc/self/cgroup";
// The fourth field of a line is the part of the file system that is mounted, the fifth the mount
// point; the type follows the lone dash.
constexpr const char* kMountsFile = "/proc/self/mountinfo";
// A cgroup2 hierarchy mounted whole at /sys/fs/cgroup, as systemd does.
constexpr const char* kUnifiedMounts =
    "25 30 0:23 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
    "29 25 0:26 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw,nsdelegate\n";
// The older mixed layout: the v1 controllers, the v2 hierarchy at .../unified.
constexpr const char* kHybridMounts =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

TEST(UsableProcessors, TakesTheFewerOfTheMaskAndTheCgroupLimit) {
  // Fifteen bits, used with a machine of 64: a result of 15 shows that the mask decided, a smaller
  // one that a cgroup limit did.
  const std::vector<std::uint64_t> fifteen{0x7FFF};
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::vector<std::uint64_t> mask;
    std::size_t machine;
    // Path to contents. Some rows add a file that only a wrong path would reach: in the hybrid row
    // the v1 tree's file says 1 processor, while the right one below unified says 2.5, hence 3.
    Files files;
    std::size_t processors;
  };
  // A limit also binds the cgroups below it, so the least of all levels up to the mount point
  // wins: 2, 7 and 5 give 2. With /box mounted, the cgroup /box/leaf lies below the mount point,
  // but /boxes/leaf lies outside it; cutting off the bare prefix would leave es/leaf, whose file
  // must not count. The \040 is the mount table's octal escape for a space.
  const Case cases[] = {
      {"the mask alone", fifteen, 64, {}, 15},
      {"one processor allowed", {0x10}, 64, {}, 1},
      {"two, far apart", {0x1, 0x0, 0x8000000000000000}, 64, {}, 2},
      {"an empty mask: the machine's", {}, 6, {}, 6},
      {"an empty mask of words", {0, 0}, 6, {}, 6},
      {"nothing known", {}, 0, {}, 1},
      {"a quota of 1.5 processors",
       fifteen,
       64,
       {{kCgroupFile, "0::/box\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/box/cpu.max", "150000 100000\n"}},
       2},
      {"half a processor",
       fifteen,
       64,
       {{kCgroupFile, "0::/box\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/box/cpu.max", "50000 100000\n"}},
       1},
      {"no quota",
       fifteen,
       64,
       {{kCgroupFile, "0::/box\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/box/cpu.max", "max 100000\n"}},
       15},
      {"a quota above the mask",
       {0x3},
       64,
       {{kCgroupFile, "0::/box\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/box/cpu.max", "400000 100000\n"}},
       2},
      {"a quota and no mask",
       {},
       0,
       {{kCgroupFile, "0::/box\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/box/cpu.max", "300000 100000\n"}},
       3},
      {"no cpu.max file",
       fifteen,
       64,
       {{kCgroupFile, "0::/box\n"}, {kMountsFile, kUnifiedMounts}},
       15},
      {"a garbled cpu.max",
       fifteen,
       64,
       {{kCgroupFile, "0::/box\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/box/cpu.max", "\x01\xff garbage"}},
       15},
      {"no cgroup file", fifteen, 64, {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}, 15},
      {"only v1 cgroup lines",
       fifteen,
       64,
       {{kCgroupFile, "4:cpu:/box\n1:name=systemd:/box\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/box/cpu.max", "100000 100000\n"}},
       15},
      {"the v2 line among v1 lines, a limit at the root of a namespace",
       fifteen,
       64,
       {{kCgroupFile, "4:memory:/x\n0::/\n1:cpu:/y\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/cpu.max", "400000 100000\n"}},
       4},
      {"a limit on a cgroup above the process's",
       fifteen,
       64,
       {{kCgroupFile, "0::/slice/leaf.scope\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/slice/cpu.max", "300000 100000\n"},
        {"/sys/fs/cgroup/slice/leaf.scope/cpu.max", "max 100000\n"}},
       3},
      {"the fewest of several levels",
       fifteen,
       64,
       {{kCgroupFile, "0::/a/b/c\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/a/cpu.max", "200000 100000\n"},
        {"/sys/fs/cgroup/a/b/cpu.max", "700000 100000\n"},
        {"/sys/fs/cgroup/a/b/c/cpu.max", "500000 100000\n"}},
       2},
      {"the hybrid layout",
       fifteen,
       64,
       {{kCgroupFile, "1:cpu:/\n0::/box\n"},
        {kMountsFile, kHybridMounts},
        {"/sys/fs/cgroup/box/cpu.max", "100000 100000\n"},
        {"/sys/fs/cgroup/unified/box/cpu.max", "250000 100000\n"}},
       3},
      {"no cgroup2 mount",
       fifteen,
       64,
       {{kCgroupFile, "0::/box\n"},
        {kMountsFile, "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"},
        {"/sys/fs/cgroup/box/cpu.max", "100000 100000\n"}},
       15},
      {"no mount table: the usual mount point",
       fifteen,
       64,
       {{kCgroupFile, "0::/box\n"}, {"/sys/fs/cgroup/box/cpu.max", "200000 100000\n"}},
       2},
      {"a mount of a cgroup below the root",
       fifteen,
       64,
       {{kCgroupFile, "0::/box/leaf\n"},
        {kMountsFile, "29 25 0:26 /box /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
        {"/sys/fs/cgroup/cpu.max", "200000 100000\n"}},
       2},
      {"a cgroup outside the mount",
       fifteen,
       64,
       {{kCgroupFile, "0::/boxes/leaf\n"},
        {kMountsFile, "29 25 0:26 /box /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
        {"/sys/fs/cgroup/cpu.max", "200000 100000\n"},
        {"/sys/fs/cgroup/es/leaf/cpu.max", "200000 100000\n"}},
       15},
      {"a cgroup above the namespace's root",
       fifteen,
       64,
       {{kCgroupFile, "0::/../other\n"},
        {kMountsFile, kUnifiedMounts},
        {"/sys/fs/cgroup/cpu.max", "200000 100000\n"},
        {"/sys/fs/cgroup/other/cpu.max", "200000 100000\n"}},
       15},
      {"a mount point with a space",
       fifteen,
       64,
       {{kCgroupFile, "0::/box\n"},
        {kMountsFile, "29 25 0:26 / /run/cg\\040two rw - cgroup2 cgroup2 rw\n"},
        {"/run/cg two/box/cpu.max", "100000 100000\n"}},
       1},
      {"a garbled mount table and cgroup file",
       fifteen,
       64,
       {{kCgroupFile, "0::\n"}, {kMountsFile, "- cgroup2\n\n-\n"}},
       15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFacts facts;
    facts.mask = c.mask;
    facts.machine = c.machine;
    facts.files = c.files;
    EXPECT_EQ(UsableProcessors(facts), c.processors);
  }
}

// The system's facts as this process finds them: the mask follows the thread's affinity.
TEST(SystemProcessorFacts, ReadsTheAffinityMaskAndFiles) {
  SystemProcessorFacts facts;
  const std::vector<std::uint64_t> mask = facts.AffinityMask();
  ASSERT_FALSE(mask.empty());
  // The mask has no empty words at its end; the search for the highest processor starts in this
  // last word.
  EXPECT_NE(mask.back(), 0u);
  EXPECT_GE(UsableProcessors(facts), 1u);

  // A thread of its own, held to the highest processor the process may use.
  std::size_t highest = 64 * mask.size() - 1;
  while ((mask[highest / 64] >> (highest % 64) & 1) == 0) --highest;
  // cpu_set_t has room for CPU_SETSIZE processors, so a higher one cannot be asked for here.
  if (highest >= CPU_SETSIZE) GTEST_SKIP() << "processor " << highest << " beyond cpu_set_t";
  std::vector<std::uint64_t> pinned;
  // The 0 given to sched_setaffinity means the calling thread, so the test's own thread keeps its
  // mask, and the pinned mask has to be read inside the lambda. If pinning fails, pinned stays
  // empty and the comparison below fails, since expected has at least one word.
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(highest, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) pinned = facts.AffinityMask();
  }).join();
  // The words before the last stay zero: processor 70 gives two words, 0 and 1 << 6.
  std::vector<std::uint64_t> expected(highest / 64 + 1);
  expected.back() = std::uint64_t{1} << (highest % 64);
  EXPECT_EQ(pinned, expected);

  // Files of the proc file system tell no size: they are read to their end.
  const std::optional<std::string> cgroups = facts.FileText("/proc/self/cgroup");
  ASSERT_TRUE(cgroups.has_value());
  EXPECT_NE(cgroups->find(':'), std::string::npos);
  EXPECT_FALSE(facts.FileText("/proc/self/no such file").has_value());
}

}  // namespace
}  // namespace wrenbic
