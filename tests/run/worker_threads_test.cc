// The run's worker threads change how long a conversion takes, never what it makes: whole
// runs with 0, 1 and several threads must give the same document, log and console.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/list_folder.h"
#include "support/pathological_inputs.h"

namespace wrenbic::testing {
namespace {

struct RunOutput {
  int code = -1;
  std::string console;
  std::string document;
  std::string log;
  bool operator==(const RunOutput&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunOutput& r) {
  return out << "exit " << r.code << ", " << r.document.size() << " document bytes, "
             << r.log.size() << " log bytes, " << r.console.size() << " console bytes";
}

// Converts the files of `input` (copied) with `threads` worker threads.
RunOutput Convert(const MemoryFileSystem& input, std::size_t threads) {
  MemoryFileSystem fs = input;
  StringConsole console;
  FixedMemoryInfo memory(64 * 1024 * 1024);
  Platform platform{fs, console, memory};
  platform.worker_threads = threads;
  RunOutput r;
  r.code = RunConversion({}, platform);
  r.console = console.text();
  if (fs.Exists("intwin.rtf")) r.document = fs.Contents("intwin.rtf");
  if (fs.Exists("incomplt.log")) r.log = fs.Contents("incomplt.log");
  return r;
}

void ExpectSameForEveryThreadCount(const MemoryFileSystem& input) {
  const RunOutput alone = Convert(input, 0);
  EXPECT_EQ(alone.code, 0) << alone.console.substr(alone.console.size() - 300);
  EXPECT_FALSE(alone.document.empty());
  for (std::size_t threads : {1u, 2u, 7u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(Convert(input, threads), alone);
  }
}

TEST(WorkerThreadsTest, TheSampleListComesOutTheSame) {
  MemoryFileSystem input;
  ASSERT_TRUE(LoadFolder(SourceDir() / "samples" / "list", input));
  ExpectSameForEveryThreadCount(input);
}

TEST(WorkerThreadsTest, ListsFullOfLinksAndReportsComeOutTheSame) {
  struct Case {
    const char* what;
    std::string contents;
  } cases[] = {
      {"packed references", PackedReferenceList(300)},
      {"links that find no topic", UnresolvedLinkList(3000)},
      {"shared keys", SharedKeyList(40, 25)},
      {"one long topic", LongTopicList(16000)},
      // Many pieces of list file: lines without end, Ctrl-Z, bytes of every value.
      {"no line end", NoLineEndList(200000)},
      {"random bytes", RandomBytes(300000, 7)},
      {"random topic text", BinaryList(400000, 11, 700)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem input;
    input.Add(std::string(kPathologicalFileName), c.contents);
    ExpectSameForEveryThreadCount(input);
  }
}

}  // namespace
}  // namespace wrenbic::testing
