#include "help/swap_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/run_stop.h"

namespace wrenbic {

namespace {

constexpr std::string_view kSwappingError = "Swapping error 2";

// Releases the text's memory, not just its length: a swapped-out body must not keep the room
// of its lines.
void Release(Text255& text) {
  Text255 gone;
  std::swap(text, gone);
}

// Reads one record sequentially from the current position of the file, through a buffer of
// the store's size. Any failure (read error, or the file ending inside the record) is kept
// in `error`/`failed` for the caller.
class RecordReader {
 public:
  RecordReader(ByteFile& file, std::size_t buffer_size) : file_(file), buffer_(buffer_size, '\0') {}

  bool failed() const { return failed_; }
  int error() const { return error_; }

  bool Byte(unsigned char* out) {
    if (pos_ == end_ && !Fill()) return false;
    *out = static_cast<unsigned char>(buffer_[pos_++]);
    return true;
  }

  // A counted text: a length byte, then that many bytes.
  bool Counted(Text255* out) {
    unsigned char length = 0;
    if (!Byte(&length)) return false;
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
      if (pos_ == end_ && !Fill()) return false;
      const std::size_t take = std::min<std::size_t>(length - text.size(), end_ - pos_);
      text.append(buffer_, pos_, take);
      pos_ += take;
    }
    *out = Text255(text);
    return true;
  }

 private:
  bool Fill() {
    const std::ptrdiff_t got = file_.Read(buffer_.data(), buffer_.size(), &error_);
    if (got <= 0) {
      if (got == 0) error_ = 0;  // the file ends inside the record
      failed_ = true;
      return false;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }

  ByteFile& file_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace

SwapStore::SwapStore(FileSystem& fs, Console& console, std::string name, std::size_t buffer_size)
    : console_(console),
      name_(std::move(name)),
      buffer_size_(std::max<std::size_t>(buffer_size, 1)) {
  buffer_.reserve(buffer_size_);
  int error = 0;
  file_ = fs.CreateByteFile(name_, &error);
  if (!file_) Fail("create", error);
}

SwapStore::~SwapStore() {
  if (file_) {
    int error = 0;
    file_->Close(&error);  // the run deletes the file; nothing is left to report
  }
}

void SwapStore::Fail(std::string_view action, int error) {
  if (failed_) return;
  failed_ = true;
  error_ = error;
  std::string line = "Cannot ";
  line += action;
  line += ' ';
  line += name_;
  line += ": ";
  line += error != 0 ? std::strerror(error) : "unexpected end of file";
  console_.Line(line);
}

// The size of the file as it will be once the pending bytes are written; -1 in the error
// state (or once the store is finished).
std::int64_t SwapStore::Size() {
  if (failed_ || !file_) return -1;
  return flushed_size_ + static_cast<std::int64_t>(buffer_.size());
}

bool SwapStore::FlushBuffer() {
  if (failed_ || !file_) {
    buffer_.clear();
    return false;
  }
  if (buffer_.empty()) return true;
  int error = 0;
  // A read moved the position away from the end; records are always appended.
  if (!at_end_) {
    if (!file_->Seek(flushed_size_, &error)) {
      Fail("seek in", error);
      buffer_.clear();
      return false;
    }
    at_end_ = true;
  }
  if (!file_->Write(buffer_.data(), buffer_.size(), &error)) {
    Fail("write", error);
    buffer_.clear();
    return false;
  }
  flushed_size_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.clear();
  return true;
}

void SwapStore::Put(const char* data, std::size_t n) {
  while (n > 0 && !failed_) {
    const std::size_t take = std::min(n, buffer_size_ - buffer_.size());
    buffer_.append(data, take);
    data += take;
    n -= take;
    if (buffer_.size() == buffer_size_) FlushBuffer();
  }
}

void SwapStore::PutCounted(std::string_view text) {
  const char length = static_cast<char>(static_cast<unsigned char>(text.size()));
  Put(&length, 1);
  Put(text.data(), text.size());
}

void SwapStore::SwapOut(TopicBody& body) {
  if (body.Swapped) return;
  if (body.SwapPos == -1) {
    body.SwapPos = Size();
    if (body.SwapPos >= 0) {
      // The count is at most 65,535 (the lists' limit) and read back as unsigned.
      const std::size_t n = body.Lines.size();
      const char count[2] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
      Put(count, 2);
      for (const Text255& line : body.Lines) PutCounted(line.view());
      PutCounted(body.Subtitle.view());
    }
  }
  for (Text255& line : body.Lines) Release(line);
  Release(body.Subtitle);
  // The body keeps only its item count and its link targets from here on.
  body.Lines.shrink_to_fit();
  body.LinkTargets.Compact();
  body.Swapped = true;
}

void SwapStore::SwapIn(TopicBody& body) {
  if (!body.Swapped) return;
  // Without a record, or with a stream that failed (the record may be incomplete and reads
  // are skipped), the lines cannot be brought back.
  if (body.SwapPos < 0 || failed_ || !file_) OrderlyStop(kSwappingError);
  if (!FlushBuffer()) OrderlyStop(kSwappingError);
  int error = 0;
  at_end_ = false;
  if (!file_->Seek(body.SwapPos, &error)) {
    Fail("seek in", error);
    OrderlyStop(kSwappingError);
  }
  RecordReader reader(*file_, buffer_size_);
  unsigned char low = 0;
  unsigned char high = 0;
  bool ok = reader.Byte(&low) && reader.Byte(&high);
  const std::size_t n = static_cast<std::size_t>(low) | (static_cast<std::size_t>(high) << 8);
  if (ok && n != body.Lines.size()) OrderlyStop(kSwappingError);  // not this body's record
  for (std::size_t i = 0; ok && i < n; ++i) ok = reader.Counted(&body.Lines[i]);
  if (ok) ok = reader.Counted(&body.Subtitle);
  if (!ok) {
    Fail("read", reader.error());
    OrderlyStop(kSwappingError);
  }
  body.Swapped = false;
}

void SwapStore::Finish() {
  buffer_.clear();
  if (!file_) return;
  int error = 0;
  if (!file_->Seek(0, &error)) {
    Fail("seek in", error);
  } else if (!file_->Truncate(&error)) {
    Fail("empty", error);
  }
  if (!file_->Close(&error)) Fail("close", error);
  file_.reset();
  flushed_size_ = 0;
}

}  // namespace wrenbic
