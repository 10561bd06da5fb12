/*
 * Checks that a catalog read from a help document links its topics into browse sequences both
 * ways, splits keyword lists, and rejects bad documents with a message that says why. Documents
 * are generated in memory by the shared help-source helper and then edited as text, so each case
 * depends on the exact bytes that helper writes.
 */
#include "html/site_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/rtf_syntax.h"
#include "support/help_source.h"

namespace wrenbic {
namespace {

// The document with each topic's browse footnote replaced by the given one.
std::string WithBrowse(const std::vector<std::string>& browse) {
  // Unique names T0, T1 and so on, with the other fields left empty, so the cases differ in their
  // browse footnotes alone.
  std::vector<testing::WrittenTopic> topics;
  for (std::size_t i = 0; i < browse.size(); ++i)
    topics.push_back({"T" + std::to_string(i), "", "", {}});
  std::string doc = testing::HelpSource(topics);
  const std::string fixed = std::string(rtf::kBrowseFootnote) + std::string(rtf::kBrowseSequence);
  std::size_t at = 0;
  for (const std::string& b : browse) {
    // The document must hold one generated footnote for each topic: a failed find gives npos, and
    // replace would then throw.
    at = doc.find(fixed, at);
    doc.replace(at, fixed.size(), std::string(rtf::kBrowseFootnote) + b);
    at += b.size();
  }
  return doc;
}

TEST(SiteCatalogTest, BrowseSequences) {
  struct Case {
    std::vector<std::string> browse;
    std::vector<std::ptrdiff_t> next;  // of each topic
  };
  // In the second case the positions run 1, 2, 10, so the path is topic 2, then 0, then 1.
  // Compared as text, "10" would come before "2".
  const std::vector<Case> cases = {
      {{"l:0", "l:0", "l:0"}, {1, 2, -1}},             // the converter's: document order
      {{"l:2", "l:10", "l:1"}, {1, -1, 0}},            // by position, numbers as numbers
      {{"b:1", "a:1", "b:0", "a:2"}, {-1, 3, 0, -1}},  // each sequence on its own
      {{"x", "", "x"}, {2, -1, -1}},                   // no position: one sequence of its own name
  };
  for (const Case& c : cases) {
    SiteCatalog catalog;
    std::string fault;
    ASSERT_TRUE(catalog.Read(WithBrowse(c.browse), &fault)) << fault;
    for (std::size_t i = 0; i < c.next.size(); ++i) {
      EXPECT_EQ(catalog.Next(i), c.next[i]) << ::testing::PrintToString(c.browse) << " " << i;
      // A link must also hold when followed backwards. The end mark -1 is left out, as it would
      // turn into a huge index.
      if (c.next[i] >= 0) {
        EXPECT_EQ(catalog.Previous(static_cast<std::size_t>(c.next[i])),
                  static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

TEST(SiteCatalogTest, KeywordsAndFaults) {
  EXPECT_EQ(SplitKeywords(" INDEX "), std::vector<std::string>{"INDEX"});
  EXPECT_EQ(SplitKeywords("a; b ;;c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitKeywords(" ; ").empty());

  SiteCatalog catalog;
  std::string fault;
  EXPECT_FALSE(catalog.Read(testing::HelpSource({}), &fault));
  EXPECT_NE(fault.find("expected a topic"), std::string::npos) << fault;
  std::string twice = testing::HelpSource({{"A", "", "", {}}, {"B", "", "", {}}});
  // Both strings are 17 bytes long, so the edit moves nothing and the byte offset in the expected
  // message still fits.
  twice.replace(twice.find("#{\\footnote{#} 2}"), 17, "#{\\footnote{#} 1}");
  EXPECT_FALSE(catalog.Read(twice, &fault));
  EXPECT_NE(fault.find("1 is the number of the topic at byte 210 too"), std::string::npos) << fault;
}

}  // namespace
}  // namespace wrenbic
