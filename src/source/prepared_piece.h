#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/topic_body.h"
#include "platform/journal.h"
#include "source/separator.h"
#include "text/text255.h"
#include "xref/link_marker.h"
#include "xref/prepared_marks.h"

namespace wrenbic {

// A line of a list file as the list reader takes it.
struct PreparedLine {
  bool separator = false;
  // A separator: the line as read. Any other line: its tabs expanded.
  std::string_view text;
  std::size_t table_at = std::string_view::npos;  // where its first "TABLE" stands, if any
  // The line marked for the entry it belongs to; null when it was not marked ahead (the
  // lines before the first separator of a list file, which belong to no entry).
  const PreparedMark* mark = nullptr;
  // How many lines from this one on, in a row, are plain: marked ahead, no separator, no
  // title line and no table marker. Once a topic has its title, the reader can add such
  // lines to the topic or table they go to without looking at them (ApplyRun).
  std::size_t run = 0;
  // A separator decoded ahead, and where the console text decoding it gives stands in the
  // piece's journal; null when it was not.
  const DecodedSeparator* decoded = nullptr;
  const Journal* journal = nullptr;
  Journal::Mark report_from;
  Journal::Mark report_to;
};

// A piece of a list file: whole lines, and what preparing them gave. Preparing depends only
// on the piece's bytes and the separator line before it, so pieces can be prepared in any
// order, on any thread.
struct PreparedPiece {
  static constexpr std::uint32_t kNoTable = 0xFFFFFFFF;

  std::unique_ptr<char[]> data;
  std::size_t room = 0;    // of data
  std::string_view bytes;  // whole lines of the file, in data or in the mapped file
  // The last separator line before the piece, which gives the entry its first lines belong
  // to; empty when there is none (or the file has a fixed title).
  std::string entry_line;

  // What preparing the piece gave.
  struct Line {
    std::uint32_t text_at;
    std::uint32_t text_size;
    std::uint32_t table_at;  // kNoTable: none
    std::int64_t mark;       // the MarkRecorder record, -1 when not marked ahead
    std::uint32_t run;       // plain lines in a row from this one on
    bool separator;
  };
  std::string texts;  // the texts of the lines, back to back
  std::vector<Line> lines;
  // What the separators decoding and the marking of lines write, in line order.
  Journal journal;
  std::unique_ptr<MarkRecorder> marks;
  // What the separators say (a separator's `mark` is its index here) and where their
  // reports stand in the journal.
  struct Decoded {
    DecodedSeparator separator;
    Journal::Mark from;
    Journal::Mark to;
  };
  std::vector<Decoded> decoded;
  // The lines whose topic or table the list reader will ask a unique name for, if they are
  // in a topic: every separator (with the raw key it gives; a SECTION entry gets none) and
  // every table marker line (with "#" and the table number).
  struct NameLine {
    std::uint32_t line;
    std::uint32_t text_at;  // where the line stands in `texts`
    bool separator;
    bool section;  // a separator of a SECTION entry
    Text255 key;
    std::uint32_t key_hash;  // UsedNames::HashOfName(key)
  };
  std::vector<NameLine> name_lines;

  // Cuts the piece into lines; with `mark_ahead`, marks every line whose entry is known.
  void Prepare(std::string_view file_name, bool fixed_title, bool mark_ahead);
  // Prepare with marking, or, should that fail (for want of memory), without: the reader
  // then marks the lines in place, where a failure shows as it would in order.
  void PrepareAhead(std::string_view file_name, bool fixed_title);
};

// Where the list reader takes its lines from, in order.
class PreparedLines {
 public:
  virtual ~PreparedLines() = default;
  // The next line, or null at the end; valid until the next call.
  virtual const PreparedLine* Next() = 0;
  // Adds the line Next gave last and the rest of its run to `topic`, as adding each marked
  // line in turn would, and goes on after them. False, with nothing done, when the topic
  // cannot take them all (the line is then to be added on its own).
  virtual bool ApplyRun(TopicBody& topic, MarkContext& mark) = 0;
};

// Line i of a prepared piece as the reader takes it; *mark receives its mark, when it has one
// and `mark` is not null.
void ViewPieceLine(const PreparedPiece& piece, std::size_t i, PreparedLine* line,
                   PreparedMark* mark);

// Adds the run of prepared line i of `piece` to `topic` (see PreparedLines::ApplyRun).
bool ApplyPieceRun(const PreparedPiece& piece, std::size_t i, TopicBody& topic, MarkContext& mark);

// The lines of prepared pieces from line `first_line` of the first piece up to (without) line
// `end_line` of the last.
class PieceLines : public PreparedLines {
 public:
  PieceLines(std::vector<const PreparedPiece*> pieces, std::size_t first_line,
             std::size_t end_line);
  const PreparedLine* Next() override;
  bool ApplyRun(TopicBody& topic, MarkContext& mark) override;

 private:
  std::vector<const PreparedPiece*> pieces_;
  std::size_t piece_ = 0;      // the piece of the next line
  std::size_t next_line_ = 0;  // the next line in it
  std::size_t end_line_;
  PreparedLine line_;
  PreparedMark mark_;
};

}  // namespace wrenbic
