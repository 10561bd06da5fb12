// Whatever the converter writes reads back with the help source reader: the sample list,
// every pathological input and, when they are at hand, the real releases. The reader's topics
// are compared with those of the test's own document checker, a second reading of the same
// bytes: numbers, names, jumps and their targets.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "help/help_topic.h"
#include "help/rtf_reader.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/conversion_run.h"
#include "support/document_check.h"
#include "support/list_folder.h"
#include "support/memory_file_system.h"
#include "support/pathological_inputs.h"

namespace wrenbic::testing {
namespace {

// The file system comes in by value, so what the run writes goes into this function's own copy. A
// non-zero code is recorded but does not stop the test: the document is still returned and
// checked.
std::string Converted(MemoryFileSystem fs) {
  const ConversionOutput out = Convert(fs);
  EXPECT_EQ(out.code, 0);
  return out.document;
}

// An ASSERT that fails in here returns from this helper only, so a caller that loops goes on to
// its next input.
void ExpectReadBack(const std::string& document) {
  const DocumentCheck check = CheckDocument(document);
  ASSERT_TRUE(check.ok()) << check.problems.front();
  RtfReader reader(document);
  HelpTopic topic;
  std::size_t i = 0, jumps = 0;
  // Both readings are walked in step, topic by topic in document order. The bound check stops a
  // reader that finds more topics than the checker; one that finds fewer shows in the count after
  // the loop.
  while (reader.Next(&topic)) {
    ASSERT_LT(i, check.topics.size());
    const DocumentTopic& expected = check.topics[i++];
    EXPECT_EQ(topic.number, static_cast<std::uint32_t>(expected.number));
    EXPECT_EQ(topic.title, expected.name);
    EXPECT_EQ(topic.keyword, expected.keyword);
    EXPECT_EQ(topic.browse, "l:0");
    // Must end the helper on a mismatch, since the loop below indexes both lists with the same k.
    ASSERT_EQ(topic.jumps.size(), expected.jumps.size()) << expected.name;
    for (std::size_t k = 0; k < topic.jumps.size(); ++k) {
      EXPECT_EQ(topic.jumps[k], static_cast<std::uint32_t>(expected.jumps[k].target));
    }
    jumps += topic.jumps.size();
  }
  // Next() returning false ends the loop whatever the cause, so a reader that gave up must be told
  // apart from one that reached the end.
  EXPECT_FALSE(reader.failed()) << reader.Describe();
  EXPECT_EQ(i, check.topics.size());
  EXPECT_EQ(jumps, check.link_count);
}

TEST(HelpSourceReadTest, SampleList) {
  MemoryFileSystem fs;
  // Without this a folder that did not load could go unnoticed, as the read-back compares two
  // readings of the same document and expects no particular content.
  ASSERT_TRUE(LoadFolder(SourceDir() / "samples" / "list", fs));
  ExpectReadBack(Converted(fs));
}

TEST(HelpSourceReadTest, PathologicalInputs) {
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"packed", PackedReferenceList(40)},       {"long topic", LongTopicList(3000)},
      {"shared keys", SharedKeyList(30, 4)},     {"unresolved", UnresolvedLinkList(400)},
      {"no line end", NoLineEndList(1 << 14)},   {"random", RandomBytes(1 << 16, 61)},
      {"binary", BinaryList(1 << 18, 61, 4096)},
  };
  for (const auto& [name, contents] : inputs) {
    SCOPED_TRACE(name);
    // The file name decides how the same bytes are read: as an entry list, or under glossary.lst
    // as one titled topic.
    for (const std::string& file :
         {std::string(kPathologicalFileName), std::string("glossary.lst")}) {
      MemoryFileSystem fs;
      fs.Add(file, contents);
      ExpectReadBack(Converted(fs));
    }
  }
}

TEST(HelpSourceReadTest, Releases) {
  // An empty variable counts as unset.
  const char* dir = std::getenv("WRENBIC_LISTS_DIR");
  const std::filesystem::path lists =
      dir != nullptr && *dir != '\0' ? dir : SourceDir() / ".." / "shared" / "lists";
  bool any = false;
  for (const char* release : {"release-58", "release-61"}) {
    // Either release may be absent; the test is skipped only when neither folder is there.
    if (!std::filesystem::is_directory(lists / release)) continue;
    SCOPED_TRACE(release);
    MemoryFileSystem fs;
    ASSERT_TRUE(LoadFolder(lists / release, fs));
    ExpectReadBack(Converted(fs));
    any = true;
  }
  if (!any) GTEST_SKIP() << "no list releases at " << lists;
}

}  // namespace
}  // namespace wrenbic::testing
