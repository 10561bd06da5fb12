#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "source/piece_reader.h"
#include "source/prepared_piece.h"

namespace wrenbic {

// The lines of a list file in the run's own thread: each piece is prepared as the reader
// comes to it, then its lines are handed out in order.
class FileLines : public PreparedLines {
 public:
  // `fixed_title`, `piece_size`: see PieceReader.
  FileLines(std::unique_ptr<InputFile> file, std::string file_name, bool fixed_title,
            std::size_t piece_size = PieceReader::kPieceSize);

  const PreparedLine* Next() override;
  bool ApplyRun(TopicBody& topic, MarkContext& mark) override;
  // Closes the file; false with *error set when closing failed.
  bool Close(int* error) { return pieces_.Close(error); }

 private:
  PieceReader pieces_;
  const std::string file_name_;
  const bool fixed_title_;
  std::unique_ptr<PreparedPiece> current_;  // the piece whose lines are handed out
  std::size_t next_line_ = 0;
  PreparedLine line_;
  PreparedMark mark_;
};

}  // namespace wrenbic
