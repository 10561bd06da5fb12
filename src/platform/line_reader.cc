#include "platform/line_reader.h"

#include <algorithm>
#include <array>

namespace wrenbic {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = 0x1A;  // Ctrl-Z

// What a byte means to the line scanner.
enum ByteClass : unsigned char {
  kPlain = 0,
  kMark = 1,  // 0x02-0x04, the in-line marks of stored lines: read as a space
  kStop = 2,  // CR, LF or Ctrl-Z: the line ends before it
};

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  classes[0x02] = classes[0x03] = classes[0x04] = kMark;
  classes[static_cast<unsigned char>(kCr)] = kStop;
  classes[static_cast<unsigned char>(kLf)] = kStop;
  classes[static_cast<unsigned char>(kEndOfFile)] = kStop;
  return classes;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

}  // namespace

LineReader::LineReader(std::unique_ptr<InputFile> file, std::size_t buffer_size)
    : file_(std::move(file)), buffer_(std::max<std::size_t>(buffer_size, 1), '\0') {
  if (file_ == nullptr) eof_ = true;
}

bool LineReader::Fill() {
  if (eof_) return false;
  int error = 0;
  std::ptrdiff_t n = file_->Read(buffer_.data(), buffer_.size(), &error);
  if (n <= 0) {
    // A read error ends the file like its physical end; the error is kept for the caller.
    if (n < 0) error_ = error;
    eof_ = true;
    pos_ = end_ = 0;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  return true;
}

bool LineReader::AtEnd() {
  while (true) {
    if (pos_ == end_ && !Fill()) return true;
    if (after_cr_) {
      after_cr_ = false;
      if (buffer_[pos_] == kLf) {
        ++pos_;
        continue;
      }
    }
    if (buffer_[pos_] == kEndOfFile) {
      eof_ = true;
      pos_ = end_ = 0;
      return true;
    }
    return false;
  }
}

bool LineReader::ReadLine(Text255* line) {
  line->Clear();
  if (AtEnd()) return false;
  char text[Text255::kMax];
  std::size_t length = 0;
  while (true) {
    const char* data = buffer_.data();
    std::size_t i = pos_;
    // Scan to the line end; only the first 255 characters are kept, the rest is skipped.
    while (i < end_) {
      unsigned char cls = kClasses[static_cast<unsigned char>(data[i])];
      if (cls == kStop) break;
      if (length < Text255::kMax) text[length++] = cls == kMark ? ' ' : data[i];
      ++i;
    }
    pos_ = i;
    if (i < end_) {
      char end_char = data[i];
      if (end_char == kEndOfFile) {
        // Ctrl-Z ends the file; the line before it is still a line.
        eof_ = true;
        pos_ = end_ = 0;
      } else {
        ++pos_;
        after_cr_ = end_char == kCr;
      }
      break;
    }
    if (!Fill()) break;  // a last line without a line end
  }
  line->Append(std::string_view(text, length));
  return true;
}

bool LineReader::Close(int* error) {
  if (file_ == nullptr) return true;
  bool ok = file_->Close(error);
  file_.reset();
  eof_ = true;
  pos_ = end_ = 0;
  return ok;
}

}  // namespace wrenbic
