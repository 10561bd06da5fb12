/*
 * Checks the reader of RTF help sources mainly by a round trip: topics go through the writer's
 * side with HelpSource, come back through RtfReader, and are compared in a readable form that
 * shows bold text and jumps. ExpectedLines works out the same form straight from the marked lines,
 * which lets random topics be checked without expected results written by hand. The remaining
 * tests alter or cut a good document and look at the fault. Next returns false both at the end and
 * at a fault, so only failed() tells the two apart.
 */
#include "help/rtf_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "help/rtf_syntax.h"
#include "support/help_source.h"
#include "text/marks.h"

namespace wrenbic {
namespace {

constexpr char kL = kLinkMark;
constexpr char kOn = kBoldOn;
constexpr char kOff = kBoldOff;

using testing::WrittenTopic;
using Written = WrittenTopic;

// Gives a whole document, header and closing brace included, so offsets found in it can be
// compared directly with those the reader reports.
std::string Document(const std::vector<Written>& topics, const std::vector<Text255>& bold = {}) {
  return testing::HelpSource(topics, bold);
}

// A line of a topic read back, in a form that shows its marks: bold text between [ and ],
// a jump's text between < and > followed by its target after a bar.
std::string Show(const HelpTopic& topic, const HelpLine& line) {
  std::string out;
  // The brackets go on span by span, so two neighbouring spans of the same look would show as
  // "[a][b]" and not "[ab]". The comparisons therefore also check that the reader joins them.
  for (const HelpSpan& span : topic.Spans(line)) {
    std::string text(topic.Text(span));
    if (span.bold) text = "[" + text + "]";
    // A span's jump is an index into the topic's list of jumps, negative for plain text; the
    // number shown is the target found there. Bold is added first, so bold text in a jump shows as
    // "<[bold]|1002>".
    if (span.jump >= 0) text = "<" + text + "|" + std::to_string(topic.jumps[span.jump]) + ">";
    out += text;
  }
  return out;
}

// Stops at the end or at the first fault, so callers check failed() afterwards. One object is
// handed to Next again and again: anything left in it from an earlier topic would show up in the
// copies.
std::vector<HelpTopic> ReadAll(RtfReader* reader) {
  std::vector<HelpTopic> topics;
  HelpTopic topic;
  while (reader->Next(&topic)) topics.push_back(topic);
  return topics;
}

TEST(RtfReaderTest, ReadsWhatTheWriterWrites) {
  const std::vector<Written> written = {
      {"214CD",
       "214CD - DOS 2+ - \"EXIT\" - TERMINATE",
       std::string("see ") + kL + "INT 21" + kL,
       {" INT 21 - DOS", "", std::string(" \\{x}") + kL + "AH=4Ch" + kL + " and" + kL + "bold" + kL,
        "no space", "  two spaces", " "}},
      {"a}{\\b name", "", "", {}},  // the heading shows the name; no body
      {"", "", "", {"", "", "x"}},  // an absent name; empty first lines
  };
  const std::string doc = Document(written, {"bold", "DOS"});
  RtfReader reader(doc);
  const std::vector<HelpTopic> topics = ReadAll(&reader);
  ASSERT_FALSE(reader.failed()) << reader.Describe();
  ASSERT_EQ(topics.size(), 3u);

  const HelpTopic& t = topics[0];
  EXPECT_EQ(t.number, 1u);
  // The first topic starts right after the header, with no page break before it.
  EXPECT_EQ(t.offset, rtf::kHeader.size());
  EXPECT_EQ(t.title, "214CD");
  EXPECT_EQ(t.keyword, "214CD");
  EXPECT_EQ(t.browse, "l:0");
  EXPECT_EQ(Show(t, t.heading), "214CD - [DOS] 2+ - \"EXIT\" - TERMINATE");
  ASSERT_TRUE(t.has_subtitle);
  EXPECT_EQ(Show(t, t.subtitle), "see <INT 21|1000>");
  std::vector<std::string> body;
  for (const HelpLine& line : t.body) body.push_back(Show(t, line));
  // A line's first space is not shown; the link counter runs on from the subtitle.
  EXPECT_EQ(body,
            (std::vector<std::string>{"INT 21 - [DOS]", "", "\\{x}<AH=4Ch|1001> and<[bold]|1002>",
                                      "no space", " two spaces", ""}));
  EXPECT_EQ(t.jumps, (std::vector<std::uint32_t>{1000, 1001, 1002}));
  // The offset points at the opening brace of the jump's group in the document, not at its text.
  EXPECT_EQ(doc.substr(t.jump_offsets[1], 7), "{\\uldb ");

  EXPECT_EQ(topics[1].title, "a}{\\b name");
  // With no title given, the heading falls back to the name, here one with braces and a backslash
  // that must come back unescaped.
  EXPECT_EQ(Show(topics[1], topics[1].heading), "a}{\\b name");
  EXPECT_FALSE(topics[1].has_subtitle);
  EXPECT_TRUE(topics[1].body.empty());
  EXPECT_EQ(topics[2].title, "");
  EXPECT_EQ(topics[2].body.size(), 3u);
}

TEST(RtfReaderTest, JumpsOverLineEndsAndNestedBold) {
  // The writer does not balance marks: a jump whose closing mark is on a later line (as when
  // a marked line is cut) goes on over the line end; bold words marked inside each other
  // nest.
  const std::string doc =
      Document({{"T",
                 std::string("head ") + kL + "open",
                 "",
                 {std::string(" still") + kL + " after",
                  std::string(" ") + kOn + "a" + kOn + "b" + kOff + "c" + kOff + " d"}}});
  RtfReader reader(doc);
  const std::vector<HelpTopic> topics = ReadAll(&reader);
  ASSERT_FALSE(reader.failed()) << reader.Describe();
  ASSERT_EQ(topics.size(), 1u);
  const HelpTopic& t = topics[0];
  EXPECT_EQ(Show(t, t.heading), "head <open|1000>");
  EXPECT_EQ(Show(t, t.body[0]), "<still|1000> after");
  EXPECT_EQ(Show(t, t.body[1]), "[abc] d");
  // The jump is shown in two lines but counted once; both spans refer to the same entry.
  EXPECT_EQ(t.jumps.size(), 1u);
  EXPECT_EQ(t.heading.count, 2u);  // "head " and the jump's first part
}

// What the reader must give for the topic lines the writer was given, in Show's form: each
// line without its first space, LinkMark pairs (counted over the whole topic) as jumps to
// 1000 + k, bold marks as bold text.
class ExpectedLines {
 public:
  // Has to be called for the heading, the subtitle and the body lines in that order, on one object
  // per topic: an open jump and the count of marks carry over from line to line, while bold starts
  // afresh in each.
  std::string Line(std::string_view stored) {
    // Only a space that is the very first character is dropped. With a mark in front of it the
    // space stays.
    if (!stored.empty() && stored[0] == ' ') stored.remove_prefix(1);
    std::vector<std::pair<std::string, std::pair<bool, int>>> spans;
    int bold = 0;
    for (const char c : stored) {
      if (c == kL) {
        // Marks at even places open a jump and those at odd places close it. The count has already
        // gone up when it is halved: the first mark makes it 1 and gives jump 0, the third makes
        // it 3 and gives jump 1.
        jump_ = (marks_++ % 2 == 0) ? marks_ / 2 : -1;
      } else if (c == kOn || c == kOff) {
        bold += c == kOn ? 1 : -1;
      } else {
        const std::pair<bool, int> looks{bold > 0, jump_};
        // A new span begins only where the look changes, so marks with no text between them leave
        // no span, though link marks still count towards later numbers.
        if (spans.empty() || spans.back().second != looks) spans.push_back({"", looks});
        spans.back().first += c;
      }
    }
    std::string out;
    for (auto& [text, looks] : spans) {
      std::string shown = looks.first ? "[" + text + "]" : text;
      if (looks.second >= 0) shown = "<" + shown + "|" + std::to_string(1000 + looks.second) + ">";
      out += shown;
    }
    return out;
  }

 private:
  int marks_ = 0;
  int jump_ = -1;
};

TEST(RtfReaderTest, RandomTopicsReadBackAsWritten) {
  // Names and lines over every byte value the writer keeps as it is, the escaped ones among
  // them; links placed at random, also open over line ends; bold groups, nested too.
  std::mt19937 random(7);
  std::string plain;
  for (int c = 0; c < 256; ++c) {
    // These cannot stand for themselves in a line: the three marks would be taken as marks.
    if (c == '\r' || c == kL || c == kOn || c == kOff) continue;
    const std::string one(1, static_cast<char>(c));
    // Finds out by trial what the writer keeps: a title of "x" and the byte must appear unchanged
    // before the line end. Escaped bytes fail that search but still read back as themselves, so
    // they are let in.
    if (Document({{"", "x" + one, "", {}}}).find("x" + one + "\r\n") == std::string::npos &&
        !rtf::IsEscaped(static_cast<char>(c))) {
      continue;  // a byte the writer replaces
    }
    plain += static_cast<char>(c);
  }
  // Guards the trial itself: if it turned down most bytes, the rest of the test would pass while
  // checking little.
  ASSERT_GT(plain.size(), 200u);
  auto text = [&](std::size_t most) {
    // One text in three gets a space in front, so that both kinds of line start turn up often.
    std::string s = random() % 3 == 0 ? " " : "";
    for (std::size_t n = random() % (most + 1); n > 0; --n) s += plain[random() % plain.size()];
    return s;
  };
  int marks = 0;
  auto marked = [&](std::size_t most) {
    std::string s = text(most);
    std::string out;
    int bold = 0;
    for (const char c : s) {
      const unsigned r = random() % 16;
      // Link marks are placed only where no bold group is open, so a jump never begins or ends
      // inside one and the groups do not cross. Bold inside an open jump is allowed.
      if (r == 0 && bold == 0) {
        out += kL;
        ++marks;
      } else if (r == 1) {
        out += kOn;
        ++bold;
      } else if (r == 2 && bold > 0) {
        out += kOff;
        --bold;
      }
      out += c;
    }
    // Closes the bold groups still open, since bold does not run on past a line here as a jump
    // may.
    return out + std::string(static_cast<std::size_t>(bold), kOff);
  };
  std::vector<Written> written;
  std::vector<std::vector<std::string>> expected;  // heading, subtitle, then the body lines
  for (int t = 0; t < 200; ++t) {
    // Links are counted within a topic, so the count of marks starts again with each.
    marks = 0;
    // A braced list is evaluated from left to right, so the random draws and the count of marks
    // follow a fixed order. About a quarter of the titles and half of the subtitles are left empty
    // on purpose.
    Written w{text(12), random() % 4 ? marked(40) : "", random() % 2 ? marked(30) : "", {}};
    for (std::size_t n = random() % 6; n > 0; --n) w.lines.push_back(marked(80));
    // An odd count means a jump is still open, which the reader would report as a fault; one more
    // line closes it.
    if (marks % 2 != 0) w.lines.push_back(std::string(" ") + kL + "end");
    ExpectedLines lines;
    // Mirrors the fallback of the heading to the name. An empty subtitle gives an empty string
    // here, as Show does below for a topic that has none.
    std::vector<std::string> e = {lines.Line(w.title.empty() ? w.name : w.title),
                                  lines.Line(w.subtitle)};
    for (const std::string& line : w.lines) e.push_back(lines.Line(line));
    written.push_back(w);
    expected.push_back(e);
  }
  const std::string doc = Document(written);
  RtfReader reader(doc);
  const std::vector<HelpTopic> topics = ReadAll(&reader);
  ASSERT_FALSE(reader.failed()) << reader.Describe();
  ASSERT_EQ(topics.size(), written.size());
  for (std::size_t i = 0; i < topics.size(); ++i) {
    const HelpTopic& t = topics[i];
    EXPECT_EQ(t.number, i + 1);
    EXPECT_EQ(t.title, written[i].name);
    EXPECT_EQ(t.keyword, written[i].name);
    std::vector<std::string> read = {Show(t, t.heading), Show(t, t.subtitle)};
    for (const HelpLine& line : t.body) read.push_back(Show(t, line));
    EXPECT_EQ(read, expected[i]) << "topic " << i;
    EXPECT_EQ(t.has_subtitle, !written[i].subtitle.empty());
  }
}

TEST(RtfReaderTest, FootnoteNamesMayHoldBracesThatAreNotEscaped) {
  // The writer escapes them; a name written without escapes reads all the same, up to the
  // brace before the line end.
  std::string doc = Document({{"N", "", "", {}}});
  const std::string title = "${\\footnote{$} N}";
  // The brace after b's neighbour "a" and the one before "c" are bare, "\}" is an escaped brace,
  // and the backslash before "d" stands for itself. Only the last brace, next to the line end,
  // closes the footnote.
  doc.replace(doc.find(title), title.size(), "${\\footnote{$} a}b{c\\}\\d}");
  RtfReader reader(doc);
  HelpTopic topic;
  ASSERT_TRUE(reader.Next(&topic)) << reader.Describe();
  EXPECT_EQ(topic.title, "a}b{c}\\d");
}

TEST(RtfReaderTest, EmptyDocument) {
  const std::string doc = Document({});
  RtfReader reader(doc);
  HelpTopic topic;
  EXPECT_FALSE(reader.Next(&topic));
  EXPECT_FALSE(reader.failed());
}

TEST(RtfReaderTest, SeekReadsATopicAgain) {
  const std::string doc = Document({{"A", "", "", {"a"}}, {"B", "", "", {"b"}}});
  RtfReader reader(doc);
  const std::vector<HelpTopic> topics = ReadAll(&reader);
  ASSERT_EQ(topics.size(), 2u);
  // The reader has already run to the end of the document; seeking to a topic's recorded offset
  // makes Next usable again.
  reader.Seek(topics[1].offset);
  HelpTopic again;
  ASSERT_TRUE(reader.Next(&again));
  EXPECT_EQ(again.title, "B");
  EXPECT_EQ(again.text, "Bb");  // the heading line, then the body
  EXPECT_FALSE(reader.Next(&again));
  EXPECT_FALSE(reader.failed());
}

TEST(RtfReaderTest, EveryCutDocumentIsAFault) {
  // Holds escaped braces, a subtitle, a jump, a bold group, a page break and a topic without a
  // body, so that cuts fall inside each of these.
  const std::string doc = Document(
      {{"A{}", "T", std::string("s ") + kL + "x" + kL, {" a", std::string(" ") + kOn + "b" + kOff}},
       {"B", "", "", {}}},
      {});
  // Stops one short of the full size, since the whole document is valid; the longest cut lacks
  // only the closing brace.
  for (std::size_t size = 0; size < doc.size(); ++size) {
    RtfReader reader(std::string_view(doc).substr(0, size));
    ReadAll(&reader);
    ASSERT_TRUE(reader.failed()) << "cut at " << size;
    EXPECT_LE(reader.fault().offset, size);
  }
}

TEST(RtfReaderTest, FaultsNameTheByteAndWhatWasExpected) {
  const std::string good = Document({{"N", "T", "", {" a", " b"}}});
  const std::size_t topic = rtf::kHeader.size();
  auto replaced = [&](std::string_view what, std::string_view with) {
    std::string doc = good;
    // The search starts after the header, so equal text there is left alone. The text has to be
    // present: replacing at a position that was not found throws.
    const std::size_t at = doc.find(what, topic);
    return doc.replace(at, what.size(), with);
  };
  struct Case {
    std::string doc;
    // Where reading must stop, as a position in the altered document. For the topic number it is
    // topic + 28 + 15: the first line takes 28 bytes with its CR LF, and 15 more come before the
    // digits.
    std::size_t offset;
    std::string expected;  // a part of the message
  };
  // Most cases change one place in a valid topic, so the fault can have no other cause. The
  // numbers "01" and "65536" are refused for a leading zero and for not fitting 16 bits. In the
  // binary case the literal is split after "\x7F" because the "E" that follows would be read as
  // another hex digit.
  const std::vector<Case> cases = {
      {"", 0, "the header"},
      {"{\\rtf1\\ansi\\deff0 plain text}", 7, "the header"},
      {std::string("\x7F"
                   "ELF\x02\x01\x01",
                   7),
       0, "the header"},
      {good + "\r\n", good.size(), "the end of the file after"},
      {replaced("#{\\footnote{#} 1}", "#{\\footnote{#} 01}"), topic + 28 + 15, "number"},
      {replaced("#{\\footnote{#} 1}", "#{\\footnote{#} 65536}"), topic + 28 + 15, "number"},
      {replaced("${\\footnote{$} N}\r\n", "${\\footnote{$} N\r\n"), good.find("N}") + 1,
       "closing \"}\""},
      {replaced("K{\\footnote{K} ", "K{\\footnote{k} "), good.find("K{") + 12, "keyword"},
      {replaced("\\par b", "\\pard b"), good.find("\\par b") + 4, "a space or a line end"},
      {replaced("\\par b", "\\par \\b"), good.find("\\par b") + 6, "an escaped character"},
      {replaced("\\par b", "\\par {\\i b}"), good.find("\\par b") + 5, "a jump"},
      {replaced("\\par b", "\\par b}"), good.find("\\par b") + 6, "closes no group"},
      {replaced("\\par b", "\\par {\\b b"), good.find("\\par b") + 10, "end of the bold group"},
      {replaced("\\par b", "\\par {\\uldb b"), good.find("\\par b") + 5, "a jump that ends"},
      {replaced("\\par b", "\\par {\\uldb b}{\\v x}"), good.find("\\par b") + 18, "target"},
      {replaced("\\par b", "\\par b}{\\v 2}"), good.find("\\par b") + 6, "no jump is open"},
      {replaced("\\par b\r\n", "\\par b\r"), good.size() - 2, "a line feed after CR"},
      {replaced("\\par b\r\n", "\\par b\r\n\\pagex"), good.size() + 4, "the start of a topic"},
      {replaced("}\\par\\pard\\keep", "}\\par\\keep"), good.find("}\\par\\pard") + 6,
       "the end of the heading"},
  };
  for (const Case& c : cases) {
    RtfReader reader(c.doc);
    ReadAll(&reader);
    ASSERT_TRUE(reader.failed()) << c.expected;
    EXPECT_EQ(reader.fault().offset, c.offset) << reader.Describe();
    EXPECT_NE(reader.Describe().find(c.expected), std::string::npos) << reader.Describe();
    // The message must give the same offset as the fault, so the two cannot drift apart.
    EXPECT_TRUE(reader.Describe().starts_with("byte " + std::to_string(c.offset) + ": expected "))
        << reader.Describe();
  }
}

}  // namespace
}  // namespace wrenbic
