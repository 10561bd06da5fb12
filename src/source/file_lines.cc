/*
 * Walks a list file piece by piece, preparing each piece when the lines of the one before run out.
 * ApplyRun works on the line Next gave last, so it needs a successful Next before it.
 */
#include "source/file_lines.h"

#include <utility>

namespace wrenbic {

FileLines::FileLines(std::unique_ptr<InputFile> file, std::string file_name, bool fixed_title,
                     std::size_t piece_size)
    : pieces_(std::move(file), fixed_title, piece_size),
      file_name_(std::move(file_name)),
      fixed_title_(fixed_title) {}

const PreparedLine* FileLines::Next() {
  for (;;) {
    if (current_ != nullptr && next_line_ < current_->lines.size()) {
      ViewPieceLine(*current_, next_line_++, &line_, &mark_);
      return &line_;
    }
    if (current_ != nullptr) pieces_.DoneWith(*current_);
    current_ = pieces_.Next(std::move(current_));
    if (current_ == nullptr) return nullptr;
    current_->PrepareAhead(file_name_, fixed_title_);
    next_line_ = 0;
  }
}

bool FileLines::ApplyRun(TopicBody& topic, MarkContext& mark) {
  const std::size_t i = next_line_ - 1;
  if (!ApplyPieceRun(*current_, i, topic, mark)) return false;
  next_line_ += current_->lines[i].run - 1;
  return true;
}

}  // namespace wrenbic
