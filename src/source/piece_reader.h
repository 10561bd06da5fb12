#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "source/prepared_piece.h"

namespace wrenbic {

// Cuts a list file into pieces of whole lines, in order, each knowing the last separator line
// before it, so that the pieces can be prepared apart from each other. The lines of the
// pieces are exactly those a LineReader gives for the file: a piece ends after a line end,
// and the file ends at its physical end, at Ctrl-Z or at a read error. A file in memory
// (InputFile::Map) is cut where it lies; any other file is read in blocks.
class PieceReader {
 public:
  // `fixed_title`: the file is one topic (it has no separators; its entry is empty).
  // `piece_size`: see kPieceSize (tests cut pieces tiny).
  PieceReader(std::unique_ptr<InputFile> file, bool fixed_title,
              std::size_t piece_size = kPieceSize);

  // The next piece, not yet prepared, or null at the end of the file. `reuse`, when given, is
  // a piece done with whose room the new one takes over.
  std::unique_ptr<PreparedPiece> Next(std::unique_ptr<PreparedPiece> reuse = nullptr);
  // Whether the whole file has been cut into pieces.
  bool ended() const { return ended_ && pending_.empty(); }
  // Says that the bytes of `piece` and of every piece before it are not looked at any more:
  // a file in memory gives back the memory they take, in large steps, so that a long file
  // does not stay in memory as a whole. Pieces are done with in order.
  void DoneWith(const PreparedPiece& piece);
  // Closes the file; false with *error set when closing failed. The file itself stays until
  // the reader is gone: the pieces of a file in memory view its bytes.
  bool Close(int* error);

  // A piece is cut at the last line end after this many bytes. The first pieces of a file
  // are smaller, from kFirstPieceSize on, each twice the last, so that the first lines of a
  // file are ready soon. A prepared piece takes about four times its bytes.
  static constexpr std::size_t kPieceSize = 16 * 1024;
  static constexpr std::size_t kFirstPieceSize = 2 * 1024;

 private:
  using Piece = PreparedPiece;
  std::unique_ptr<Piece> ReadPiece(std::unique_ptr<Piece> piece);
  std::unique_ptr<Piece> CutPiece(std::unique_ptr<Piece> piece);
  // Gives the piece the last separator line before it, and keeps its own last one.
  void NoteEntryLine(Piece& piece);

  std::unique_ptr<InputFile> file_;
  const bool fixed_title_;
  const std::size_t piece_size_;
  std::size_t next_piece_size_;
  std::string pending_;     // bytes read after the last piece's end
  std::string entry_line_;  // the last separator line of the pieces so far
  bool ended_ = false;      // nothing more is read from the file
  // A file in memory (InputFile::Map): its bytes, and how many of them the pieces so far
  // took.
  bool mapped_ = false;
  std::string_view map_;
  std::size_t map_at_ = 0;
  std::size_t done_ = 0;     // the bytes of the pieces done with
  std::size_t dropped_ = 0;  // the bytes the file was told to drop
  bool closed_ = false;
};

}  // namespace wrenbic
