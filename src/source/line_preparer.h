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

#include "help/text255.h"
#include "platform/file_system.h"
#include "platform/worker_pool.h"
#include "source/separator.h"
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

// Reads a list file in pieces of whole lines and has the worker pool cut each piece into
// lines, expand their tabs and mark them (each piece knows the last separator line before
// it, so its lines' entry), a few pieces ahead of the reader; the reader then
// takes the lines in order and only puts them into topics. The lines are exactly those a
// LineReader gives for the file: a piece ends after a line end, and the file ends at its
// physical end, at Ctrl-Z or at a read error.
class LinePreparer {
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
  const PreparedLine* Next();
  // Adds the line Next gave last and the rest of its run to `topic`, as adding each marked
  // line in turn would, and goes on after them. False, with nothing done, when the topic
  // cannot take them all (the line is then to be added on its own).
  bool ApplyRun(TopicBody& topic, MarkContext& mark);
  // Closes the file; false with *error set when closing failed.
  bool Close(int* error);

  // A piece is cut at the last line end after this many bytes. The first pieces of a file
  // are smaller, from kFirstPieceSize on, each twice the last: the reader waits for the
  // first piece of each file, and the pool prepares the next ones meanwhile.
  static constexpr std::size_t kPieceSize = 32 * 1024;
  static constexpr std::size_t kFirstPieceSize = 2 * 1024;

 private:
  using Piece = PreparedPiece;
  std::unique_ptr<Piece> NewPiece();
  void GiveBack(std::unique_ptr<Piece> piece);
  // Reads the next piece of the file; null at its end.
  std::unique_ptr<Piece> ReadPiece();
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
