#include "platform/line_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The position of the first byte from `from` on (before `end`) that is not a plain
// character, or `end`. Every byte that is not plain is a control code below 0x20, so the
// scan looks for those sixteen bytes at a time and checks the rare hit (mostly a tab).
std::size_t FindControl(const char* data, std::size_t from, std::size_t end) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i below_space = _mm_set1_epi8(0x1F);
  while (i + 16 <= end) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // A byte is at most 0x1F exactly when it equals its minimum with 0x1F.
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, below_space), bytes)));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (kClasses[static_cast<unsigned char>(data[at])] != kPlain) return at;
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  while (i < end && kClasses[static_cast<unsigned char>(data[i])] == kPlain) ++i;
  return i;
}

}  // namespace

// The mapped bytes already read are given back whenever they come to this many more.
constexpr std::size_t kDropStep = 256 * 1024;

LineReader::LineReader(std::unique_ptr<InputFile> file, std::size_t buffer_size)
    : file_(std::move(file)), piece_size_(std::max<std::size_t>(buffer_size, 1)) {
  std::string_view contents;
  if (file_ != nullptr && file_->Map(&contents)) {
    mapped_ = true;
    data_ = contents.data();
    end_ = contents.size();
    return;
  }
  buffer_.assign(piece_size_ + kViewSlack, '\0');
  data_ = buffer_.data();
  if (file_ == nullptr) eof_ = true;
}

bool LineReader::Fill() {
  if (mapped_) {
    // The whole file was there from the start.
    eof_ = true;
    pos_ = end_ = 0;
    return false;
  }
  if (eof_) return false;
  int error = 0;
  std::ptrdiff_t n = file_->Read(buffer_.data(), piece_size_, &error);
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

// AtEnd()'s common case, without a call: a line starts at pos_, in the bytes at hand, and no
// mapped bytes are due to be given back.
inline bool LineReader::LineAtHand() const {
  return pos_ < end_ && !after_cr_ && data_[pos_] != kEndOfFile &&
         (!mapped_ || pos_ - dropped_ < kDropStep);
}

bool LineReader::AtEnd() {
  if (mapped_ && !eof_ && pos_ - dropped_ >= kDropStep) {
    file_->DropMapped(pos_);
    dropped_ = pos_;
  }
  while (true) {
    if (pos_ == end_ && !Fill()) return true;
    if (after_cr_) {
      after_cr_ = false;
      if (data_[pos_] == kLf) {
        ++pos_;
        continue;
      }
    }
    if (data_[pos_] == kEndOfFile) {
      eof_ = true;
      pos_ = end_ = 0;
      return true;
    }
    return false;
  }
}

void LineReader::EndLineAt(std::size_t i) {
  const char end_char = data_[i];
  if (end_char == kEndOfFile) {
    // Ctrl-Z ends the file; the line before it is still a line.
    eof_ = true;
    pos_ = end_ = 0;
  } else {
    pos_ = i + 1;
    after_cr_ = end_char == kCr;
    // The LF of a CR LF is passed over here when it is in the same piece, as it mostly is.
    if (after_cr_ && pos_ < end_ && data_[pos_] == kLf) {
      ++pos_;
      after_cr_ = false;
    }
  }
}

bool LineReader::ReadLine(std::string_view* line) {
  if (!LineAtHand() && AtEnd()) return false;
  const char* data = data_;
  // Most lines lie whole in the buffer and hold no mark: they are shown where they are. In
  // a mapped file the kViewSlack bytes behind the line must be the file's too.
  const std::size_t special = FindControl(data, pos_, end_);
  if (special < end_ && kClasses[static_cast<unsigned char>(data[special])] == kStop &&
      (!mapped_ || special + kViewSlack <= end_)) {
    *line = std::string_view(data + pos_, std::min(special - pos_, Text255::kMax));
    EndLineAt(special);
    return true;
  }
  // Otherwise the line is put together in text_: marks become spaces, and a line that runs
  // on into the next piece of the file is continued there. Only the first 255 characters are
  // kept, the rest is skipped.
  std::size_t length = 0;
  while (true) {
    data = data_;
    std::size_t i = pos_;
    bool ended = false;
    while (i < end_) {
      const std::size_t next = FindControl(data, i, end_);
      const std::size_t take = std::min(next - i, Text255::kMax - length);
      std::memcpy(text_ + length, data + i, take);
      length += take;
      i = next;
      if (i == end_) break;
      const unsigned char cls = kClasses[static_cast<unsigned char>(data[i])];
      if (cls == kStop) {
        ended = true;
        break;
      }
      if (length < Text255::kMax) text_[length++] = ' ';  // a mark
      ++i;
    }
    pos_ = i;
    if (ended) {
      EndLineAt(i);
      break;
    }
    if (!Fill()) break;  // a last line without a line end
  }
  *line = std::string_view(text_, length);
  return true;
}

bool LineReader::ReadLine(Text255* line) {
  line->Clear();
  std::string_view text;
  if (!ReadLine(&text)) return false;
  line->Append(text);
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
