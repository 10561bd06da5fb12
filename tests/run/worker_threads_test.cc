// The run prepares its work on worker threads; how many there are may change its speed,
// never its output. Each input here is converted with no worker thread, with one and with
// several, and all of the results must be the same byte for byte.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/list_folder.h"
#include "support/pathological_inputs.h"

namespace wrenbic::testing {
namespace {

struct Outcome {
  int code = -1;
  std::string console;
  std::string document;
  std::string log;
};

Outcome Convert(const MemoryFileSystem& inputs, std::size_t threads) {
  MemoryFileSystem fs = inputs;
  StringConsole console;
  FixedMemoryInfo memory(64 * 1024 * 1024);
  Platform platform{fs, console, memory};
  platform.worker_threads = threads;
  Outcome out;
  out.code = RunConversion({}, platform);
  out.console = console.text();
  if (fs.Exists("intwin.rtf")) out.document = fs.Contents("intwin.rtf");
  if (fs.Exists("incomplt.log")) out.log = fs.Contents("incomplt.log");
  return out;
}

void ExpectSameForEveryThreadCount(const std::string& what, const MemoryFileSystem& inputs) {
  const Outcome alone = Convert(inputs, 0);
  EXPECT_FALSE(alone.document.empty()) << what;
  for (std::size_t threads : {std::size_t{1}, std::size_t{5}}) {
    const Outcome shared = Convert(inputs, threads);
    EXPECT_EQ(shared.code, alone.code) << what << ", " << threads << " threads";
    // Compared as booleans: a difference would print megabytes.
    EXPECT_TRUE(shared.console == alone.console) << what << ", " << threads << " threads";
    EXPECT_TRUE(shared.document == alone.document) << what << ", " << threads << " threads";
    EXPECT_TRUE(shared.log == alone.log) << what << ", " << threads << " threads";
  }
}

MemoryFileSystem OneFile(std::string contents) {
  MemoryFileSystem fs;
  fs.Add(std::string(kPathologicalFileName), std::move(contents));
  return fs;
}

TEST(WorkerThreads, TheSampleListComesOutTheSame) {
  MemoryFileSystem fs;
  ASSERT_TRUE(LoadFolder(SourceDir() / "samples" / "list", fs));
  ExpectSameForEveryThreadCount("sample list", fs);
}

// Inputs of many pieces, with pattern errors, incomplete-pattern records, reports of links
// that find no topic, tables, and bytes of every value.
TEST(WorkerThreads, LargeAndOddInputsComeOutTheSame) {
  const std::pair<const char*, std::string> inputs[] = {
      {"packed references", PackedReferenceList(400)},
      {"unresolved links", UnresolvedLinkList(4000)},
      {"one long topic", LongTopicList(16000)},
      {"shared keys", SharedKeyList(40, 30)},
      {"no line end", NoLineEndList(200000)},
      {"random bytes", RandomBytes(300000, 7)},
      {"random topic text", BinaryList(400000, 11, 700)},
  };
  for (const auto& [what, contents] : inputs)
    ExpectSameForEveryThreadCount(what, OneFile(contents));
}

}  // namespace
}  // namespace wrenbic::testing
