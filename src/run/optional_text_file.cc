#include "run/optional_text_file.h"

#include <utility>

#include "platform/run_stop.h"

namespace wrenbic {

OptionalTextFile::OptionalTextFile(FileSystem& fs, std::string name) : name_(std::move(name)) {
  int error = 0;
  std::unique_ptr<InputFile> file = OpenInputAnyCase(fs, name_, &error);
  if (file) reader_.emplace(std::move(file));
}

bool OptionalTextFile::ReadLine(Text255* line) {
  if (!reader_) return false;
  if (reader_->ReadLine(line)) return true;
  if (reader_->error() != 0) Fatal(reader_->error(), "reading " + name_);
  return false;
}

void OptionalTextFile::Close() {
  if (!reader_) return;
  // A failure met while reading ahead counts as a read failure even when no caller asked
  // for the line behind it.
  if (reader_->error() != 0) Fatal(reader_->error(), "reading " + name_);
  int error = 0;
  bool closed = reader_->Close(&error);
  reader_.reset();
  if (!closed) Fatal(error, "closing " + name_);
}

}  // namespace wrenbic
