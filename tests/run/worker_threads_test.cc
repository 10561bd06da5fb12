// The run's worker threads change how long a conversion takes, never what it makes: whole
// runs with 0, 1 and several threads, and list files read in stretches of every size, must
// give the same document, log and console.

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

// Converts the files of `input` (copied) with `threads` worker threads, reading list files
// in stretches of `stretch_bytes` (0: the reader's own size).
RunOutput Convert(const MemoryFileSystem& input, std::size_t threads,
                  std::size_t stretch_bytes = 0) {
  MemoryFileSystem fs = input;
  StringConsole console;
  FixedMemoryInfo memory(64 * 1024 * 1024);
  Platform platform{fs, console, memory};
  platform.worker_threads = threads;
  platform.stretch_bytes = stretch_bytes;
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
    // A stretch cut at every separator, and stretches of a few topics each.
    for (std::size_t stretch : {1u, 700u}) {
      SCOPED_TRACE(stretch);
      EXPECT_EQ(Convert(input, threads, stretch), alone);
    }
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

// Runs that stop while the list is read: what they leave behind and say is the same too.
TEST(WorkerThreadsTest, RunsThatStopWhileReadingStopAlike) {
  const auto topics = [](std::size_t count, std::size_t int_lines) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
      list += "--------D-21" + std::to_string(i) + "--------------------\r\n";
      for (std::size_t k = 0; k < int_lines; ++k) list += "INT 21 - FUNCTION\r\n";
      list += "text\r\n";
    }
    return list;
  };
  std::string long_topic = "--------D-2100--------------------\r\nINT 21 - LONG\r\n";
  for (std::size_t i = 0; i < 70000; ++i) long_topic += "a line\r\n";
  struct Case {
    const char* what;
    std::string contents;
  } cases[] = {
      // More names than the set of names may hold: the run stops at making one unique.
      {"too many topics", topics(66000, 0)},
      // More lines than a topic may hold: the stretch that holds it stops.
      {"a topic too long", long_topic},
      // More index lines than the topic of INT 21 may hold.
      {"an index topic too long", topics(30000, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem input;
    input.Add(std::string(kPathologicalFileName), c.contents);
    const RunOutput alone = Convert(input, 0);
    EXPECT_EQ(alone.code, 214) << alone.console.substr(alone.console.size() - 300);
    for (std::size_t threads : {2u, 7u}) {
      for (std::size_t stretch : {0u, 1u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads, stretch " << stretch);
        EXPECT_EQ(Convert(input, threads, stretch), alone);
      }
    }
  }
}

TEST(WorkerThreadsTest, ACaptionAwaitedFromTheTopicBeforeComesOutTheSame) {
  // The table of the first topic ends it before a caption is found, so the table of the
  // second topic, which has a caption, also takes the line after its marker as one: what
  // one topic leaves to the next, across the cut between two stretches.
  const std::string list =
      "--------D-2101-------------------------------\r\n"
      "INT 21 - FIRST FUNCTION\r\n"
      "\r\n"
      "(Table 0001)\r\n"
      "--------D-2102-------------------------------\r\n"
      "INT 21 - SECOND FUNCTION\r\n"
      "Values for the second function:\r\n"
      "(Table 0002)\r\n"
      " 00h  the awaited caption\r\n"
      " 01h  a value\r\n";
  MemoryFileSystem input;
  input.Add(std::string(kPathologicalFileName), list);
  const RunOutput alone = Convert(input, 0);
  ASSERT_EQ(alone.code, 0) << alone.console;
  // The line after the second table's marker is listed as a caption too, behind a link to
  // the table, in the topic and in the tables topic.
  EXPECT_NE(alone.document.find("{\\uldb #0002}{\\v 3}  00h  the awaited caption"),
            std::string::npos);
  ExpectSameForEveryThreadCount(input);
}

}  // namespace
}  // namespace wrenbic::testing
