#include "xref/incomplete_log.h"

#include <cerrno>

namespace wrenbic {

namespace {

// Records are short and rare; the buffer only spares a system call per record.
constexpr std::size_t kBufferSize = 16 * 1024;

}  // namespace

IncompleteLog::IncompleteLog(FileSystem& fs, std::string name) : name_(std::move(name)) {
  file_ = fs.CreateOutput(name_, &open_error_);
  if (file_ != nullptr) buffer_.reserve(kBufferSize);
}

IncompleteLog::~IncompleteLog() {
  if (file_ == nullptr) return;
  int error = 0;
  // The error is dropped here; a caller that wants it must call Close first.
  Close(&error);
}

void IncompleteLog::WriteLine(std::string_view text) {
  if (file_ == nullptr || write_error_ != 0) return;
  buffer_.append(text);
  buffer_.push_back('\n');
  if (buffer_.size() >= kBufferSize) {
    if (!file_->Write(buffer_.data(), buffer_.size(), &write_error_) && write_error_ == 0) {
      write_error_ = EIO;
    }
    buffer_.clear();
  }
}

bool IncompleteLog::Close(int* error) {
  if (file_ == nullptr) return true;
  if (write_error_ == 0 && !buffer_.empty()) {
    if (!file_->Write(buffer_.data(), buffer_.size(), &write_error_) && write_error_ == 0) {
      write_error_ = EIO;
    }
  }
  buffer_.clear();
  int close_error = 0;
  bool closed = file_->Close(&close_error);
  if (!closed && close_error == 0) close_error = EIO;
  // A second Close, such as the destructor's, now returns true at once.
  file_.reset();
  // The first failure is the one reported: a lost write before a failed close.
  if (write_error_ != 0) {
    *error = write_error_;
    return false;
  }
  if (!closed) {
    *error = close_error;
    return false;
  }
  return true;
}

}  // namespace wrenbic
