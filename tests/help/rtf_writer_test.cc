#include "help/rtf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/rtf_document.h"
#include "help/swap_store.h"
#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

constexpr char kL = kLinkMark;
constexpr char kOn = kBoldOn;
constexpr char kOff = kBoldOff;

// Gives link k the number 100 + k, unless told otherwise, and records the calls.
class FakeResolver : public LinkResolver {
 public:
  std::uint16_t Resolve(std::size_t k, const TopicDirectory&, const TopicBody& body) override {
    calls.push_back(k);
    link_targets_seen = body.LinkTargets.size();
    return numbers.count(k) ? numbers[k] : static_cast<std::uint16_t>(100 + k);
  }
  std::map<std::size_t, std::uint16_t> numbers;
  std::vector<std::size_t> calls;
  std::size_t link_targets_seen = 0;
};

// Brace depth of RTF text, escaped braces not counted; -1 if it ever drops below zero.
int BraceDepth(std::string_view rtf) {
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth < 0) {
      return -1;
    }
  }
  return depth;
}

class WriterTest : public ::testing::Test {
 protected:
  // Writes the topic into a document of its own and gives the bytes after the header.
  std::string Write(TopicBody& body, std::uint16_t number, const Text255& name,
                    std::size_t buffer_size = 32768) {
    {
      RtfDocument doc(fs, "out.rtf", buffer_size);
      WriterContext ctx{doc, doc.directory(), swap, bold, resolver};
      WriteTopic(ctx, number, name, body);
    }  // the document writes out what it holds when it goes away
    return fs.Contents("out.rtf").substr(kDocumentHeader.size());
  }

  // The rendered body lines of a topic whose lines are `lines`: the part after the heading.
  std::string BodyOf(const std::vector<std::string>& lines) {
    TopicBody body;
    for (const std::string& line : lines) body.AddLine(line);
    const std::string out = Write(body, 1, "T");
    const std::string_view end_of_heading = "}\\par\\pard\\keep\r\n";
    return out.substr(out.find(end_of_heading) + end_of_heading.size());
  }

  MemoryFileSystem fs;
  StringConsole console;
  SwapStore swap{fs, console, "topics.swp", 2048};
  std::vector<Text255> bold;
  FakeResolver resolver;
};

TEST_F(WriterTest, WorkedExample) {
  auto body = std::make_unique<TopicBody>();
  body->SetTitle("ABC - sample");
  body->SetSubtitle("second line");
  body->AddLine("first {x}");
  body->AddLine("");
  body->AddLine(std::string(" see ") + kL + "INT 21" + kL + " now");
  body->AddLinkTarget("2100", 0);
  auto entry = MakeTopicEntry("ABC", std::move(body), swap);
  bold = {"sample"};
  resolver.numbers[0] = 345;

  const std::string expected =
      "\\pard\\keepn\\li1060\\fi-1060\r\n"
      "#{\\footnote{#} 12}\r\n"
      "${\\footnote{$} ABC}\r\n"
      "+{\\footnote{+} l:0}\r\n"
      "K{\\footnote{K} ABC}\r\n"
      "{\\f0\\fs28\\keep ABC - {\\b sample}\r\n"
      "{\\fs24 \\par second line\r\n"
      "}}\\par\\pard\\keep\r\n"
      "first \\{x\\}\r\n"
      "\\par\r\n"
      "\\par see {\\uldb INT 21}{\\v 345} now\r\n";
  EXPECT_EQ(Write(*entry->Body, 12, entry->Name), expected);
  EXPECT_EQ(resolver.calls, std::vector<std::size_t>{0});
  EXPECT_EQ(resolver.link_targets_seen, 1u);
  // The body is back in the store, and its lines are unchanged by the rendering.
  EXPECT_TRUE(entry->Body->Swapped);
  swap.SwapIn(*entry->Body);
  EXPECT_EQ(entry->Body->Lines[0], "first {x}");
}

TEST_F(WriterTest, TheSameBytesThroughATinyBuffer) {
  TopicBody body;
  for (int i = 0; i < 50; ++i) body.AddLine(" line " + std::to_string(i) + " {\\}");
  const std::string big = Write(body, 7, "Name");
  EXPECT_EQ(Write(body, 7, "Name", 16), big);
}

TEST_F(WriterTest, LineStarts) {
  struct Case {
    std::vector<std::string> lines;
    std::string rendered;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"", "x"}, "\r\n\\par x\r\n"},  // an empty first line is just CR LF
      {{"  two"}, " two\r\n"},         // the first line loses one space
      {{" a", " b", "c", " "}, "a\r\n\\par b\r\n\\par c\r\n\\par \r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyOf(c.lines), c.rendered);
  TopicBody none;
  const std::string out = Write(none, 3, "Empty");
  EXPECT_TRUE(out.ends_with("{\\f0\\fs28\\keep Empty\r\n}\\par\\pard\\keep\r\n")) << out;
}

TEST_F(WriterTest, CharacterTable) {
  const std::string in =
      "\\{}"
      "\x81\xE6\x82\x84\xA0\x94\xA2\xE4\xFD\xB3\xC4\xCD"
      "\xB4\xB5\xB8\xBE\xBF\xC0\xC1\xC2\xC3\xC5\xC6\xCF\xD1\xD4\xD5\xD8\xD9\xDA"
      // unchanged: double strokes, mixed forms, shades, other letters, control characters
      "\xB9\xBA\xBB\xBC\xC8\xC9\xCA\xCB\xCC\xCE\xB6\xB7\xBD\xC7\xD0\xD2\xD3\xD6\xD7"
      "\xB0\xB1\xB2\xDB\x85\x87\x8E\x01\x1B\x7F\xFF|";
  const std::string out =
      "\\\\\\{\\}"
      "uueaaooE2|-="
      "++++++++++++++++++"
      "\xB9\xBA\xBB\xBC\xC8\xC9\xCA\xCB\xCC\xCE\xB6\xB7\xBD\xC7\xD0\xD2\xD3\xD6\xD7"
      "\xB0\xB1\xB2\xDB\x85\x87\x8E\x01\x1B\x7F\xFF|\r\n";
  EXPECT_EQ(BodyOf({"x" + in}), "x" + out);
  EXPECT_EQ(BodyOf({std::string("a") + kOn + "b" + kOff + "c"}), "a{\\b b}c\r\n");
}

TEST_F(WriterTest, EveryByteRendersAloneTheSameWhereverItStands) {
  // Lines are rendered in blocks of bytes; a byte must come out the same at every place of
  // lines of every length, next to a byte of its kind or not.
  for (int c = 0; c < 256; ++c) {
    if (c == kL) continue;
    const std::string alone = BodyOf({"x" + std::string(1, static_cast<char>(c))});
    const std::string rendered = alone.substr(1, alone.size() - 3);  // without x and CR LF
    std::vector<std::string> lines;
    std::string expected;
    for (std::size_t length = 1; length <= 70; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        for (std::size_t run = 1; run <= 2 && at + run <= length; ++run) {
          std::string line(length, 'a');
          line.replace(at, run, std::string(run, static_cast<char>(c)));
          lines.push_back("x" + line);
          std::string out = "x" + std::string(at, 'a');
          for (std::size_t i = 0; i < run; ++i) out += rendered;
          out += std::string(length - at - run, 'a') + "\r\n";
          expected += (expected.empty() ? "" : "\\par ") + out;
        }
      }
    }
    EXPECT_EQ(BodyOf(lines), expected) << "byte " << c;
  }
}

TEST_F(WriterTest, LinksAreCountedFromTheHeadingOn) {
  TopicBody body;
  body.SetTitle(std::string("T ") + kL + "h" + kL);
  body.SetSubtitle(std::string(1, kL) + "s" + kL);
  body.AddLine(std::string(" ") + kL + "a" + kL + kL + "b" + kL);
  body.AddLine(std::string(" ") + kL + "c" + kL);
  resolver.numbers[3] = 65535;  // numbers are unsigned 16-bit
  const std::string out = Write(body, 1, "T");
  EXPECT_NE(out.find("{\\f0\\fs28\\keep T {\\uldb h}{\\v 100}\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("{\\fs24 \\par {\\uldb s}{\\v 101}\r\n}"), std::string::npos) << out;
  EXPECT_TRUE(
      out.ends_with("{\\uldb a}{\\v 102}{\\uldb b}{\\v 65535}\r\n\\par {\\uldb c}{\\v 104}\r\n"))
      << out;
  EXPECT_EQ(resolver.calls, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST_F(WriterTest, LinkCounterGoesBeyond16Bits) {
  TopicBody body;
  const std::string ten_links = [] {
    std::string s = " ";
    for (int i = 0; i < 10; ++i) s += std::string(1, kL) + "x" + kL;
    return s;
  }();
  for (int i = 0; i < 4000; ++i) body.AddLine(ten_links);  // 40,000 links, 80,000 marks
  Write(body, 1, "Tables");
  ASSERT_EQ(resolver.calls.size(), 40000u);
  EXPECT_EQ(resolver.calls.back(), 39999u);
}

TEST_F(WriterTest, FootnoteNamesAreEscapedAndNothingElse) {
  TopicBody body;
  bold = {"ab"};
  const std::string name = "ab}{\\footnote x\x81\xC4";
  const std::string out = Write(body, 5, name);
  EXPECT_NE(out.find("${\\footnote{$} ab\\}\\{\\\\footnote x\x81\xC4}\r\n"), std::string::npos);
  EXPECT_NE(out.find("K{\\footnote{K} ab\\}\\{\\\\footnote x\x81\xC4}\r\n"), std::string::npos);
  // The heading line has the character table and the bold marks.
  EXPECT_NE(out.find("{\\f0\\fs28\\keep {\\b ab}\\}\\{\\\\footnote xu-\r\n"), std::string::npos)
      << out;
  EXPECT_EQ(BraceDepth(out), 0);
}

TEST_F(WriterTest, LongNamesAndBoldLinesStayWellFormed) {
  // A 250-character name: both footnotes keep their closing brace and line end.
  const std::string name = std::string(245, 'N') + "{}}}}";
  ASSERT_EQ(Text255(name).size(), 250u);
  TopicBody body;
  body.SetTitle("Title");
  // A line of 250 characters whose bold words sit at its end: every mark is written and no
  // character of the line is lost.
  const std::string line = " " + std::string(238, 'x') + " INT PRINT";
  ASSERT_EQ(line.size(), 249u);
  body.AddLine(line + "!");
  bold = {"INT", "!"};
  const std::string out = Write(body, 9, name);
  const std::string escaped = std::string(245, 'N') + "\\{\\}\\}\\}\\}";
  EXPECT_NE(out.find("${\\footnote{$} " + escaped + "}\r\n"), std::string::npos);
  EXPECT_NE(out.find("K{\\footnote{K} " + escaped + "}\r\n"), std::string::npos);
  EXPECT_TRUE(out.ends_with(std::string(238, 'x') + " {\\b INT} PR{\\b INT}{\\b !}\r\n")) << out;
  EXPECT_EQ(BraceDepth(out), 0);

  // The same for a long name in the heading.
  TopicBody untitled;
  bold = {"N"};
  const std::string heading = Write(untitled, 9, std::string(250, 'N'));
  EXPECT_EQ(BraceDepth(heading), 0);
  EXPECT_NE(heading.find("{\\b N}{\\b N}\r\n}\\par\\pard\\keep\r\n"), std::string::npos);
}

TEST(MarkBoldWordsTest, MarksEveryOccurrenceInListOrder) {
  struct Case {
    std::string line;
    std::vector<Text255> words;
    std::string marked;  // [ and ] stand for BoldOn and BoldOff
  };
  const std::vector<Case> cases = {
      {"aaa", {"aa"}, "[aa]a"},  // the search resumes after the mark
      {"INT 21 and INT 2F", {"INT"}, "[INT] 21 and [INT] 2F"},
      {"PRINT", {"INT"}, "PR[INT]"},   // inside a longer word too
      {"abc", {"ab", "bc"}, "[ab]c"},  // a later word sees the marks
      {"abc", {"abc", "b"}, "[a[b]c]"},
      {"abab", {"ab", "ab"}, "[[ab]][[ab]]"},  // duplicates mark again
      {"text", {"", "zz"}, "text"},            // empty and absent words: no marks
      {"", {"a"}, ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    MarkBoldWords(line, c.words);
    for (char& ch : line) {
      if (ch == kOn) ch = '[';
      if (ch == kOff) ch = ']';
    }
    EXPECT_EQ(line, c.marked) << c.line;
  }
}

TEST(MarkBoldWordsTest, StoredSizeLinesGetOnlyPairsThatFit) {
  Text255 line(std::string(248, '-') + "ab ab");  // room for one pair
  MarkBoldWords(line, {"ab"});
  EXPECT_EQ(line.str(), std::string(248, '-') + kOn + "ab" + kOff + " ab");
  Text255 full(std::string(254, '-') + "a");
  MarkBoldWords(full, {"a"});
  EXPECT_EQ(full.str(), std::string(254, '-') + "a");
}

}  // namespace
}  // namespace wrenbic
