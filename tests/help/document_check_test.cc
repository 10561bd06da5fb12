/*
 * Builds small RTF help documents from strings and checks what CheckDocument and VisibleText make
 * of them. Topic() and Document() assemble the text, and GoodDocument() is the shared sample that
 * must pass without problems. The parameterized test damages a fresh copy of that sample in one
 * place per case and looks for the matching problem text. The fault cases therefore depend on the
 * exact wording of the sample, and the two must be changed together.
 */
#include "support/document_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrenbic::testing {
namespace {

// All problems, one a line, for failure messages.
std::string Listed(const std::vector<std::string>& problems) {
  std::string out;
  for (const std::string& p : problems) out += p + "\n";
  return out;
}

// Matches by substring, so a test can name the telling part of a message without its variable
// details.
bool AnyContains(const std::vector<std::string>& problems, const std::string& text) {
  for (const std::string& p : problems) {
    if (p.find(text) != std::string::npos) return true;
  }
  return false;
}

// One topic as the writer lays it out: paragraph line, footnotes, heading block, body lines.
std::string Topic(const std::string& number, const std::string& name, const std::string& heading,
                  const std::string& body) {
  return "\\pard\\keepn\\li1060\\fi-1060\r\n#{\\footnote{#} " + number + "}\r\n${\\footnote{$} " +
         name + "}\r\n+{\\footnote{+} l:0}\r\nK{\\footnote{K} " + name + "}\r\n{\\f0\\fs28\\keep " +
         heading + "\r\n}\\par\\pard\\keep\r\n" + body;
}

std::string Document(const std::vector<std::string>& topics) {
  std::string doc(kExpectedHeader);
  for (std::size_t i = 0; i < topics.size(); ++i) {
    // \page stands only between topics, so the first one follows the header directly.
    if (i > 0) doc += "\\page";
    doc += topics[i];
  }
  return doc + "}";
}

// Three topics that use what a document may hold: a subtitle group, jumps (one with bold
// text inside), escaped braces and backslashes, a body line that starts with an escaped
// backslash followed by "page", and a name with escaped braces in its footnotes.
std::string GoodDocument() {
  // The numbers must run 1, 2, 3, and the hidden {\v 2} and {\v 3} refer to them. The third body
  // is empty so that the text ends in \keep, a line end and the final brace, which the "no final
  // brace" case searches for.
  return Document({
      Topic("1", " INDEX ", "Index{\\fs24 \\par  sample list\r\n}",
            "see {\\uldb INT 10}{\\v 2}\r\n\\par {\\uldb a \\{b\\} {\\b c}}{\\v 3}\r\n"),
      Topic("2", "INT 10", "INT 10", "\\\\page is text\r\n\\par\r\n\\par  \\\\ and \\{\r\n"),
      Topic("3", "a\\{b\\}", "a\\{b\\}", ""),
  });
}

TEST(DocumentCheck, ReadsTheFactsOfAWellFormedDocument) {
  DocumentCheck check = CheckDocument(GoodDocument());
  EXPECT_TRUE(check.ok()) << Listed(check.problems);
  ASSERT_EQ(check.topics.size(), 3u);
  EXPECT_EQ(check.link_count, 2u);
  // One space after {$} is the delimiter; the spaces that belong to the name itself are kept.
  EXPECT_EQ(check.topics[0].name, " INDEX ");
  EXPECT_EQ(check.topics[2].name, "a{b}");
  EXPECT_EQ(check.topics[2].keyword, "a{b}");
  EXPECT_EQ(check.topics[1].number, 2);
  // \fs24 vanishes, \par becomes a newline and takes one of the two spaces after it, and the raw
  // line end is dropped.
  EXPECT_EQ(VisibleText(check.topics[0].heading), "Index\n sample list");
  ASSERT_EQ(check.topics[0].jumps.size(), 2u);
  EXPECT_EQ(check.topics[0].jumps[0].hotspot, "INT 10");
  EXPECT_EQ(check.TargetOf(check.topics[0].jumps[0])->name, "INT 10");
  EXPECT_EQ(VisibleText(check.topics[0].jumps[1].hotspot), "a {b} c");
  // Both sides are pointers, so this checks that the jump and the lookup by unescaped name reach
  // the same topic.
  EXPECT_EQ(check.TargetOf(check.topics[0].jumps[1]), check.Find("a{b}"));
  EXPECT_EQ(check.Find("missing"), nullptr);
}

TEST(DocumentCheck, AcceptsADocumentWithoutTopics) {
  DocumentCheck check = CheckDocument(Document({}));
  EXPECT_TRUE(check.ok()) << Listed(check.problems);
  EXPECT_TRUE(check.topics.empty());
}

TEST(DocumentCheck, TheExpectedHeaderIsTheFixedPrologue) {
  // Document() copies this same constant, so the length is pinned to a number written out here.
  EXPECT_EQ(kExpectedHeader.size(), 210u);
}

struct Fault {
  const char* what;
  std::string from;  // the first occurrence of this in the good document ...
  std::string to;    // ... is replaced by this
  const char* problem;
};

class DocumentCheckFault : public ::testing::TestWithParam<Fault> {};

TEST_P(DocumentCheckFault, IsReported) {
  const Fault& fault = GetParam();
  std::string doc = GoodDocument();
  // An empty search string would be found at offset 0, so it is taken to mean the end of the
  // document, where the text is appended.
  std::size_t at = fault.from.empty() ? doc.size() : doc.find(fault.from);
  // Fails when an edit to the sample removes the text a case wants to replace.
  ASSERT_NE(at, std::string::npos) << fault.from;
  doc.replace(at, fault.from.size(), fault.to);
  DocumentCheck check = CheckDocument(doc);
  // Other problems may be listed too, since one damaged spot can upset several checks.
  EXPECT_TRUE(AnyContains(check.problems, fault.problem))
      << "expected \"" << fault.problem << "\", got:\n"
      << Listed(check.problems);
}

// Only the first occurrence is replaced, so some search strings carry extra context to reach the
// right place. With \page in front, the paragraph line found is that of topic 2, as topic 1 has no
// \page before it; the trailing \\page in the heading case likewise selects topic 2.
INSTANTIATE_TEST_SUITE_P(
    EachKind, DocumentCheckFault,
    ::testing::Values(
        Fault{"header", "Courier New", "Courier Old", "header differs"},
        Fault{"no final brace", "keep\r\n}", "keep\r\n", "does not end with }"},
        Fault{"line end after the final brace", "", "\r\n", "does not end with }"},
        Fault{"paragraph line", "\\page\\pard\\keepn\\li1060", "\\page\\pard\\keep\\li1060",
              "does not start with the paragraph line"},
        Fault{"footnotes out of order", "#{\\footnote{#} 2}\r\n${\\footnote{$} INT 10}",
              "${\\footnote{$} INT 10}\r\n#{\\footnote{#} 2}", "line 2 is no \"#\" footnote"},
        Fault{"browse footnote", "+{\\footnote{+} l:0}", "+{\\footnote{+} l:1}",
              "line 4 is no \"+\" footnote"},
        Fault{"keyword footnote missing", "K{\\footnote{K} INT 10}\r\n", "",
              "line 5 is no \"K\" footnote"},
        Fault{"keyword differs from title", "K{\\footnote{K} INT 10}", "K{\\footnote{K} INT 11}",
              "differs from the \"$\" footnote"},
        Fault{"numbers out of order", "#{\\footnote{#} 2}", "#{\\footnote{#} 3}", "is numbered 3"},
        Fault{"number with a leading zero", "#{\\footnote{#} 2}", "#{\\footnote{#} 02}",
              "holds no topic number"},
        Fault{"unescaped brace in a name", "${\\footnote{$} INT 10}", "${\\footnote{$} INT}10}",
              "unescaped } before its end"},
        Fault{"group left open", "\\par\r\n", "\\par {\r\n", "group(s) left open"},
        Fault{"brace that closes nothing", "\\par\r\n", "\\par }\r\n", "closes no group"},
        Fault{"escaped backslash before a real brace", "\\\\ and \\{", "\\\\ and \\\\}",
              "closes no group"},
        Fault{"jump to a topic that does not exist", "{\\v 3}", "{\\v 4}", "leads to 4"},
        Fault{"jump to topic 0", "{\\v 2}", "{\\v 0}", "has no topic number"},
        Fault{"jump without its target", "{\\uldb INT 10}{\\v 2}", "{\\uldb INT 10}",
              "has no hidden target"},
        Fault{"hidden text without a jump", "\\par\r\n", "\\par {\\v 2}\r\n",
              "hidden text that follows no jump"},
        Fault{"jump inside a jump", "{\\uldb INT 10}", "{\\uldb INT {\\uldb 10}{\\v 1}}",
              "jump inside a jump"},
        Fault{"heading not closed by \\par\\pard\\keep", "}\\par\\pard\\keep\r\n\\\\page",
              "}\\pard\\keep\r\n\\\\page", "heading group is not followed"},
        Fault{"empty topic between two \\page", "\\page", "\\page\\page",
              "has fewer than five lines"}),
    [](const ::testing::TestParamInfo<Fault>& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique: "jump to topic 0" becomes jump_to_topic_0.
      for (char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

TEST(DocumentCheck, ListsAtMostAHundredProblems) {
  std::vector<std::string> topics;
  // The stray brace in each body gives one problem per topic, 150 in all: 100 are listed and one
  // last entry counts the other 50, hence 101.
  for (int i = 1; i <= 150; ++i) topics.push_back(Topic(std::to_string(i), "T", "T", "}\r\n"));
  DocumentCheck check = CheckDocument(Document(topics));
  ASSERT_EQ(check.problems.size(), 101u);
  EXPECT_EQ(check.problems.back(), "50 more problems not listed");
}

TEST(VisibleText, DropsControlWordsHiddenTextAndEscapes) {
  // The raw line end adds nothing, so z joins "link" directly, while {\v 12} is dropped with its
  // contents.
  EXPECT_EQ(VisibleText("{\\b bold}\\par  x \\\\ \\{y\\}{\\uldb link}{\\v 12}\r\nz"),
            "bold\n x \\ {y}linkz");
  EXPECT_EQ(VisibleText(""), "");
  // The minus sign and digits belong to the control word, and the space after them is its
  // delimiter.
  EXPECT_EQ(VisibleText("\\fi-1060 a"), "a");
}

}  // namespace
}  // namespace wrenbic::testing
