#include "source/file_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/journal.h"
#include "platform/line_reader.h"
#include "source/separator.h"
#include "text/expand_tabs.h"
#include "xref/incomplete_log.h"

namespace wrenbic {
namespace {

// A file that gives at most `step` bytes per read and, when asked, a read error at its end;
// or, `mapped`, all its bytes in memory at once.
class SteppedInput : public InputFile {
 public:
  SteppedInput(std::string contents, std::size_t step, bool fail_at_end, bool mapped = false)
      : contents_(std::move(contents)), step_(step), fail_at_end_(fail_at_end), mapped_(mapped) {}
  bool Map(std::string_view* contents) override {
    if (!mapped_) return false;
    *contents = contents_;
    return true;
  }
  std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
    const std::size_t count = std::min({n, step_, contents_.size() - at_});
    if (count == 0 && fail_at_end_) {
      *error = EIO;
      return -1;
    }
    std::memcpy(buf, contents_.data() + at_, count);
    at_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  bool Close(int*) override { return true; }

 private:
  std::string contents_;
  std::size_t step_;
  bool fail_at_end_;
  bool mapped_;
  std::size_t at_ = 0;
};

// What the reader takes from a line: whether it separates, and its text.
struct Taken {
  bool separator;
  std::string text;
  bool operator==(const Taken&) const = default;
};

// The lines as a LineReader gives them, tabs expanded on all but separators.
std::vector<Taken> ReadDirectly(const std::string& contents, bool fixed_title) {
  LineReader reader(std::make_unique<SteppedInput>(contents, contents.size() + 1, false));
  std::vector<Taken> out;
  Text255 line;
  while (reader.ReadLine(&line)) {
    const bool separator = IsSeparatorLine(line.view(), fixed_title);
    if (!separator) ExpandTabs(line);
    out.push_back({separator, line.str()});
  }
  return out;
}

std::vector<Taken> ReadPrepared(const std::string& contents, bool fixed_title, std::size_t step,
                                std::size_t piece_size, bool fail_at_end, bool mapped = false) {
  FileLines lines(std::make_unique<SteppedInput>(contents, step, fail_at_end, mapped), "f.lst",
                  fixed_title, piece_size);
  std::vector<Taken> out;
  while (const PreparedLine* line = lines.Next()) {
    out.push_back({line->separator, std::string(line->text)});
  }
  return out;
}

TEST(FileLines, GivesTheLinesOfALineReaderWhereverThePiecesAreCut) {
  const std::string separator = "--------D-2101-------------------------";
  const std::string cases[] = {
      "",
      "one line without end",
      "a\r\nb\nc\rd\r\n\r\n\n\re",
      "\r\r\r\n\n",  // empty lines of every kind
      std::string(300, 'x') + "\r\n" + std::string(600, 'y') + "\rshort\n",
      "tab\there\t\tand\tthere\n\x02\x03\x04 marks read as spaces\n",
      "before\x1A after Ctrl-Z\nnever read\n",
      separator + "\r\nINT 21 - body\r\n--------------\r\n\tindented\r\n" + separator + "\r\n",
  };
  for (const std::string& contents : cases) {
    for (bool fixed_title : {false, true}) {
      const std::vector<Taken> expected = ReadDirectly(contents, fixed_title);
      for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{4096}}) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{16}}) {
          EXPECT_EQ(ReadPrepared(contents, fixed_title, step, piece, false), expected)
              << "contents " << ::testing::PrintToString(contents) << " step " << step << " piece "
              << piece;
        }
      }
      // A file in memory is cut where its lines end, whatever the piece size.
      for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{16}}) {
        EXPECT_EQ(ReadPrepared(contents, fixed_title, 1, piece, false, true), expected)
            << "mapped " << ::testing::PrintToString(contents) << " piece " << piece;
      }
    }
  }
}

// Of a line longer than a read, the pieces keep only what the reader takes.
TEST(FileLines, LinesLongerThanAReadComeOutAsTheReaderCutsThem) {
  const std::string cases[] = {
      std::string(200000, 'z') + "\r\nafter\n",
      "head\n" + std::string(150000, 'q') + "\rtail",  // a lone CR ends it
      "head\r\n" + std::string(140000, 'w') + "\r" + std::string(9, 'v') + "\n",
      std::string(100000, '-') + "\nafter a long rule\n",  // a separator, 100,000 long
      "\x02\x03" + std::string(300000, '\t') + "\r",       // a CR as the very last byte
  };
  for (const std::string& contents : cases) {
    for (std::size_t step : {std::size_t{4096}, std::size_t{70000}}) {
      EXPECT_EQ(ReadPrepared(contents, false, step, 1024, false), ReadDirectly(contents, false))
          << contents.size() << " bytes, step " << step;
    }
    EXPECT_EQ(ReadPrepared(contents, false, 1, 1024, false, true), ReadDirectly(contents, false))
        << contents.size() << " bytes, mapped";
  }
}

TEST(FileLines, AReadErrorEndsTheFileLikeItsEnd) {
  const std::string contents = "first\r\nsecond without end";
  EXPECT_EQ(ReadPrepared(contents, false, 4, 8, true), ReadDirectly(contents, false));
}

// Marking ahead gives what marking the line in its topic gives, and a run of plain lines
// goes in as one piece with the same result.
TEST(FileLines, MarksLinesForTheEntryOfTheirSeparator) {
  const std::string crlf =
      "text before any separator: INT 21/AH=4Ch\r\n"
      "--------D-214C-------------------------------\r\n"
      "INT 21 - DOS 2+ - TERMINATE WITH RETURN CODE\r\n"
      "\tAH = 4Ch\r\n"
      "SeeAlso: AH=00h,AH=31h,INT 20,#01234 and function 4Dh\r\n"
      "plain line\r\n"
      "another plain line with INT 2F/AX=1680h in it\r\n"
      "(Table 01234)\r\n"
      "--------V-1000-------------------------------\r\n"
      "INT 10 - VIDEO - SET MODE\r\n"
      "see AX=4F02h and also AL=13h\r\n"
      "-------b-MF0000000--------------------------\r\n"
      "text of a malformed entry, INT 13\r\n";
  // The same with lone CRs ending the lines: pieces then find their separators otherwise.
  std::string cr;
  for (char c : crlf) {
    if (c != '\n') cr += c;
  }
  for (const std::string& contents : {crlf, cr}) {
    const std::vector<Taken> all = ReadDirectly(contents, false);
    {
      FileLines lines(std::make_unique<SteppedInput>(contents, 7, false), "interrup.a", false, 120);
      StringConsole direct_console;
      StringConsole prepared_console;
      Journal direct_log_text;
      Journal prepared_log_text;
      IncompleteLog direct_log(&direct_log_text);
      IncompleteLog prepared_log(&prepared_log_text);
      MarkContext direct_mark{direct_console, direct_log};
      MarkContext prepared_mark{prepared_console, prepared_log};
      TopicBody direct;
      TopicBody prepared;
      EntryContext entry;
      std::size_t marked = 0;
      std::size_t runs = 0;
      bool reported = false;
      std::size_t i = 0;  // the line of `all` that Next gave
      while (const PreparedLine* line = lines.Next()) {
        ASSERT_LT(i, all.size());
        if (line->separator) {
          // Decoded ahead as in place, with the same report for a malformed one.
          StringConsole report;
          const DecodedSeparator here =
              DecodeSeparatorLine(Text255(line->text), "interrup.a", report);
          entry = here.entry;
          ASSERT_NE(line->decoded, nullptr);
          EXPECT_EQ(line->decoded->TopicKey, here.TopicKey);
          EXPECT_EQ(line->decoded->entry.EntryAx, here.entry.EntryAx);
          StringConsole reported_ahead;
          NoRecords no_records;
          line->journal->WriteOut(line->report_from, line->report_to, reported_ahead, no_records);
          EXPECT_EQ(reported_ahead.text(), report.text());
          reported |= !report.text().empty();
          ++i;
          continue;
        }
        if (line->mark == nullptr) {
          ++i;
          continue;
        }
        std::size_t taken = 1;
        if (line->run > 1) {
          taken = line->run;
          ASSERT_TRUE(lines.ApplyRun(prepared, prepared_mark));
          ++runs;
        } else {
          ApplyMarkedLine(Text255(line->text), *line->mark, prepared, entry, prepared_mark);
        }
        for (std::size_t j = i; j < i + taken; ++j) {
          AddMarkedLine(Text255(all[j].text), direct, entry, direct_mark);
        }
        marked += taken;
        i += taken;
      }
      EXPECT_EQ(i, all.size());
      EXPECT_GT(marked, 6u);
      EXPECT_GT(runs, 0u);
      EXPECT_TRUE(reported);
      ASSERT_EQ(prepared.Lines.size(), direct.Lines.size());
      for (std::size_t k = 0; k < direct.Lines.size(); ++k) {
        EXPECT_EQ(prepared.Lines.View(k), direct.Lines.View(k)) << k;
      }
      ASSERT_EQ(prepared.LinkTargets.size(), direct.LinkTargets.size());
      EXPECT_GT(direct.LinkTargets.size(), 5u);
      for (std::size_t k = 0; k < direct.LinkTargets.size(); ++k) {
        EXPECT_EQ(prepared.LinkTargets[k], direct.LinkTargets[k]) << k;
      }
      EXPECT_EQ(prepared_console.text(), direct_console.text());
      EXPECT_EQ(prepared_log_text.log_text(), direct_log_text.log_text());
    }
  }
}

}  // namespace
}  // namespace wrenbic
