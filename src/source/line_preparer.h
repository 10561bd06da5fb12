#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/worker_pool.h"
#include "source/separator.h"
#include "text/text255.h"
#include "xref/prepared_marks.h"

namespace wrenbic {

struct PreparedPiece;

// Pieces that LinePreparers are done with, kept with their room for the next pieces of the
// run to fill again: once the first few are made, reading the list allocates little, and
// the threads do not wait for each other's memory.
class PieceStock {
 public:
  PieceStock();
  ~PieceStock();
  PieceStock(const PieceStock&) = delete;
  PieceStock& operator=(const PieceStock&) = delete;
  // Frees the pieces kept, once the list is read.
  void Clear();

 private:
  friend class LinePreparer;
  std::vector<std::unique_ptr<PreparedPiece>> pieces_;
};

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
  // A separator decoded ahead, and the console text decoding it gives; null when it was not.
  const DecodedSeparator* decoded = nullptr;
  std::string_view decode_report;
};

// A piece of a list file: whole lines, and what preparing them gave.
struct PreparedPiece {
  static constexpr std::uint32_t kNoTable = 0xFFFFFFFF;

  std::unique_ptr<char[]> data;
  std::size_t room = 0;    // of data
  std::string_view bytes;  // whole lines of the file, in data
  // The last separator line before the piece, which gives the entry its first lines belong
  // to; empty when there is none (or the file has a fixed title).
  std::string entry_line;
  Completion done;
  bool claimed = false;  // a thread prepares it (under the preparer's claim lock)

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
  std::unique_ptr<MarkRecorder> marks;
  // What the separators say (a separator's `mark` is its index here) and the reports they
  // give, one after the other.
  struct Decoded {
    DecodedSeparator separator;
    std::uint32_t report_at;
    std::uint32_t report_size;
  };
  std::vector<Decoded> decoded;
  std::string reports;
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

// Reads a list file in pieces of whole lines and has the worker pool cut each piece into
// lines, expand their tabs and mark them (each piece knows the last separator line before
// it, so its lines' entry), a few pieces ahead of the reader; the reader then
// takes the lines in order and only puts them into topics. The lines are exactly those a
// LineReader gives for the file: a piece ends after a line end, and the file ends at its
// physical end, at Ctrl-Z or at a read error.
class LinePreparer : public PreparedLines {
 public:
  // `fixed_title`: the file is one topic (it has no separators; its entry is empty).
  // `piece_size`: see kPieceSize (tests cut pieces tiny).
  // `stock`: where pieces come from and go back to (none: each is made and freed).
  LinePreparer(std::unique_ptr<InputFile> file, WorkerPool& pool, std::string file_name,
               bool fixed_title, PieceStock* stock = nullptr, std::size_t piece_size = kPieceSize);
  ~LinePreparer();  // waits for the pieces still being prepared
  LinePreparer(const LinePreparer&) = delete;
  LinePreparer& operator=(const LinePreparer&) = delete;

  // The next line, or null at the end of the file; valid until the next call.
  const PreparedLine* Next() override;
  bool ApplyRun(TopicBody& topic, MarkContext& mark) override;
  // Instead of taking lines: the next piece, prepared, or null at the end of the file. The
  // caller owns it until it gives it back.
  std::unique_ptr<PreparedPiece> TakePiece();
  // Reads the first pieces and hands them to the pool, before the first one is asked for.
  void Start() { TopUp(); }
  // Whether the whole file is read: the pieces still to be taken are all with the pool.
  bool ReadToEnd() const { return ended_ && pending_.empty(); }
  void GiveBack(std::unique_ptr<PreparedPiece> piece);
  // Closes the file; false with *error set when closing failed.
  bool Close(int* error);
  // The file, for the caller to destroy, once every piece is given back and the file is
  // closed; the preparer is not used after that.
  std::unique_ptr<InputFile> ReleaseFile() { return std::move(file_); }

  // A piece is cut at the last line end after this many bytes. The first pieces of a file
  // are smaller, from kFirstPieceSize on, each twice the last: the reader waits for the
  // first piece of each file, and the pool prepares the next ones meanwhile. A prepared
  // piece takes about four times its bytes, and two files' pieces can be on the way at once.
  static constexpr std::size_t kPieceSize = 16 * 1024;
  static constexpr std::size_t kFirstPieceSize = 2 * 1024;

 private:
  using Piece = PreparedPiece;
  std::unique_ptr<Piece> NewPiece();
  // Reads the next piece of the file; null at its end.
  std::unique_ptr<Piece> ReadPiece();
  // ReadPiece for a file in memory: the piece views its bytes where they are.
  std::unique_ptr<Piece> CutPiece();
  // Gives the piece the last separator line before it, and keeps its own last one.
  void NoteEntryLine(Piece& piece);
  // Keeps up to the pool's share of pieces under preparation.
  void TopUp();
  // A job's work: prepares the oldest piece no thread has taken.
  void PrepareNext();
  void PrepareClaimed(Piece& piece);

  std::unique_ptr<InputFile> file_;
  WorkerPool& pool_;
  PieceStock* stock_;
  const std::string file_name_;
  const bool fixed_title_;
  const std::size_t piece_size_;
  std::size_t next_piece_size_;
  std::size_t ahead_;       // pieces prepared ahead at most
  std::string pending_;     // bytes read after the last piece's end
  std::string entry_line_;  // the last separator line of the pieces so far
  bool ended_ = false;      // nothing more is read from the file
  // A file in memory (InputFile::Map): its bytes, and how many of them the pieces so far
  // took.
  bool mapped_ = false;
  std::string_view map_;
  std::size_t map_at_ = 0;
  std::size_t given_back_ = 0;  // the bytes of the pieces given back, in order
  std::size_t dropped_ = 0;     // the bytes the file was told to drop
  bool closed_ = false;
  // Handed to the pool, in file order; the list and the pieces' `claimed` are guarded by
  // claim_mutex_, and outstanding_ counts the jobs that may still look at them.
  std::deque<std::unique_ptr<Piece>> pieces_;
  std::mutex claim_mutex_;
  std::atomic<std::size_t> outstanding_{0};
  std::unique_ptr<Piece> current_;  // the piece whose lines are taken
  std::size_t next_line_ = 0;
  PreparedLine line_;
  PreparedMark mark_;
};

}  // namespace wrenbic
