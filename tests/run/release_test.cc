// Converts real releases of the interrupt list as a whole: release 58 (four-character table
// numbers) and release 61 (more than 16,380 topics, five-character table numbers). The lists
// are not part of the repository: they are looked up in $WRENBIC_LISTS_DIR, by default
// ../shared/lists beside the source folder, and a release that is absent is skipped.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/conversion_run.h"
#include "support/document_check.h"
#include "support/list_census.h"
#include "support/list_folder.h"
#include "support/memory_file_system.h"

namespace wrenbic::testing {
namespace {

std::filesystem::path ListsDir() {
  // An empty variable counts as unset, so the default folder is used instead of an empty path that
  // would resolve against the current directory.
  if (const char* dir = std::getenv("WRENBIC_LISTS_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  return SourceDir() / ".." / "shared" / "lists";
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  // The search resumes behind the whole match, so matches never overlap: "aa" is counted once in
  // "aaa". The text sought must not be empty, or the position would stop advancing and the loop
  // would not end.
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

// A hotspot that is a table reference: "#", a digit or one of C F M P R, then three or four
// digits.
bool IsTableReference(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The length includes the "#": "#0001" has 5 characters, "#01680" and "#P0001" have 6. Testing
  // it first also ensures that the fixed indexes below exist, even for an empty hotspot.
  if (text.size() != 5 && text.size() != 6) return false;
  if (text[0] != '#') return false;
  if (!digit(text[1]) && std::string_view("CFMPR").find(text[1]) == std::string_view::npos) {
    return false;
  }
  for (std::size_t i = 2; i < text.size(); ++i) {
    if (!digit(text[i])) return false;
  }
  return true;
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

class ReleaseTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReleaseTest, ConvertsToAWellFormedDocumentWithEveryTopic) {
  // Held as a std::string so that the comparison with "release-61" further down compares the text
  // and not two pointers.
  const std::string release = GetParam();
  const std::filesystem::path folder = ListsDir() / release;
  // GTEST_SKIP returns from the test body, so an absent release neither fails nor reaches the load
  // below.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no list at " << folder;

  MemoryFileSystem fs;
  ASSERT_TRUE(LoadFolder(folder, fs)) << folder;
  // Taken before the conversion, because Convert writes its output into the same file system and
  // the census should see the list's own files alone.
  const ListCensus census = TakeCensus(fs);

  const auto start = std::chrono::steady_clock::now();
  const ConversionOutput run = Convert(fs);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int code = run.code;
  const std::string& out = run.console;
  // Failure messages show only the last 2000 bytes of the console. The size test matters because
  // the subtraction is unsigned: for 1500 bytes it would wrap to a huge position and substr would
  // throw.
  const std::string tail = out.substr(out.size() > 2000 ? out.size() - 2000 : 0);

  EXPECT_EQ(code, 0) << tail;
  EXPECT_EQ(out.find("Runtime error"), std::string::npos) << tail;
  EXPECT_EQ(out.find("Internal error"), std::string::npos) << tail;
  // The expected number is the count of names handed out, which is not the topic total compared
  // further down. The leading CR ties the line to the end of the running count.
  EXPECT_TRUE(
      out.ends_with("\r" + std::to_string(census.NamesHandedOut()) + " topics processed.\n"))
      << tail;
  ASSERT_TRUE(fs.Exists("intwin.rtf"));
  EXPECT_FALSE(fs.Exists("topics.swp"));

  const DocumentCheck check = CheckDocument(fs.Contents("intwin.rtf"));
  EXPECT_TRUE(check.ok()) << Listed(check.problems);
  // The parts of the census are printed on a mismatch, to show which kind of topic the difference
  // may come from.
  EXPECT_EQ(check.topics.size(), census.Topics())
      << census.entry_topics << " entries, " << census.table_topics << " tables, "
      << census.titled_topics << " titled files, " << census.keyword_topics << " keywords";

  // Every reference to a table of the list leads to that table.
  std::size_t references = 0, five_character = 0, to_absent_tables = 0;
  std::vector<std::string> misled;
  for (const DocumentTopic& topic : check.topics) {
    for (const DocumentJump& jump : topic.jumps) {
      const std::string text = VisibleText(jump.hotspot);
      if (!IsTableReference(text)) continue;
      ++references;
      if (text.size() == 6) ++five_character;
      // A reference to a table that the list itself lacks has no right target, so it is only
      // counted for the summary and its jump is not judged.
      if (census.table_names.count(text) == 0) {
        ++to_absent_tables;
        continue;
      }
      const DocumentTopic* target = check.TargetOf(jump);
      // Having a target is not enough: a jump that lands on some other topic, such as a fallback,
      // counts as misled too.
      if (target == nullptr || target->name != text) {
        // The cap only keeps the message short. The check below asks whether the list is empty, so
        // leaving out the 21st case cannot change the result.
        if (misled.size() < 20) {
          misled.push_back(topic.name + ": " + text + " leads to " +
                           (target == nullptr ? "nothing" : target->name));
        }
      }
    }
  }
  EXPECT_TRUE(misled.empty()) << Listed(misled);
  // Without this, the loop above would also pass if no five-character reference had been
  // recognised at all.
  if (release == "release-61") {
    EXPECT_GT(five_character, 0u) << "release 61 numbers its tables with five characters";
  }

  // These three counts are reported and not checked. The runs of spaces are part of the console
  // text and have to match exactly.
  const std::size_t approximate = Count(out, "approximate match to - ");
  const std::size_t not_found = Count(out, "found match         - ");
  const std::size_t searching = Count(out, "error searching for - ");
  std::cout << release << ": " << check.topics.size() << " topics (" << census.entry_topics
            << " entries, " << census.table_topics << " tables, " << census.titled_topics
            << " titled files, " << ListCensus::kBuiltInTopics << " built-in, 1 about), "
            << check.link_count << " links, " << approximate << " approximate and " << not_found
            << " not-found link reports (" << searching << " \"error searching for\" lines), "
            << references << " table references (" << five_character << " five-character, "
            << to_absent_tables << " to tables the list lacks), " << seconds << " s\n";
  RecordProperty("topics", static_cast<int>(check.topics.size()));
  RecordProperty("links", static_cast<int>(check.link_count));
  RecordProperty("approximate_reports", static_cast<int>(approximate));
  RecordProperty("not_found_reports", static_cast<int>(not_found));
  // Passed as text because the value is fractional; a cast to int like those above would drop
  // everything below a second.
  RecordProperty("seconds", std::to_string(seconds));
}

INSTANTIATE_TEST_SUITE_P(Releases, ReleaseTest, ::testing::Values("release-58", "release-61"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "release-58" becomes "release_58". Each value needs a
                           // hyphen: without one, find returns npos and replace throws.
                           std::string name = info.param;
                           return name.replace(name.find('-'), 1, "_");
                         });

}  // namespace
}  // namespace wrenbic::testing
