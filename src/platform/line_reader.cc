#include "platform/line_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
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

}  // namespace

namespace {

#if defined(__x86_64__)
// Which of the 64 bytes at `at` end a line or are marks, which are tabs, and which begin the
// letters "tab" in any letter case (the two bytes after the 64 are looked at for those). A
// byte that ends a line or is a mark is at most 0x0D or is Ctrl-Z; of the other bytes at
// most 0x0D only the tab is common, and it is left out. The rest of them, which are plain,
// are told apart where they are met. Setting bit 0x20 makes T, A and B lower case, and no
// other byte turns into one of those letters.
// The bytes the window is compared with, 32 of each.
struct alignas(32) WindowBytes {
  char low[32], ctrl_z[32], tab[32], bit[32], t[32], a[32], b[32];
};
constexpr WindowBytes MakeWindowBytes() {
  WindowBytes w{};
  for (int k = 0; k < 32; ++k) {
    w.low[k] = 0x0D;
    w.ctrl_z[k] = kEndOfFile;
    w.tab[k] = '\t';
    w.bit[k] = 0x20;
    w.t[k] = 't';
    w.a[k] = 'a';
    w.b[k] = 'b';
  }
  return w;
}
constexpr WindowBytes kWindowBytes = MakeWindowBytes();

__attribute__((target("avx2"))) inline __m256i Load32(const char* bytes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

__attribute__((target("avx2"))) void WindowBitsAvx2(const char* at, std::uint64_t* stops,
                                                    std::uint64_t* tabs, std::uint64_t* letters) {
  // A window is looked at in a call of its own, and building the constants in registers
  // there would cost a third of its work; hiding where they lie from the compiler makes it
  // compare with them in memory.
  const WindowBytes* w = &kWindowBytes;
  asm("" : "+r"(w));
  const __m256i low = Load32(w->low);
  const __m256i ctrl_z = Load32(w->ctrl_z);
  const __m256i tab = Load32(w->tab);
  const __m256i bit = Load32(w->bit);
  std::uint64_t s = 0;
  std::uint64_t t = 0;
  std::uint64_t l = 0;
  for (unsigned k = 0; k < 64; k += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
    const __m256i stop = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, low), bytes),
                                         _mm256_cmpeq_epi8(bytes, ctrl_z));
    s |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(stop))} << k;
    t |= std::uint64_t{static_cast<std::uint32_t>(
             _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, tab)))}
         << k;
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k + 1));
    const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k + 2));
    const __m256i word = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(bytes, bit), Load32(w->t)),
                         _mm256_cmpeq_epi8(_mm256_or_si256(b1, bit), Load32(w->a))),
        _mm256_cmpeq_epi8(_mm256_or_si256(b2, bit), Load32(w->b)));
    l |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(word))} << k;
  }
  *stops = s & ~t;
  *tabs = t;
  *letters = l;
}

void WindowBitsSse2(const char* at, std::uint64_t* stops, std::uint64_t* tabs,
                    std::uint64_t* letters) {
  const __m128i low = _mm_set1_epi8(0x0D);
  const __m128i ctrl_z = _mm_set1_epi8(kEndOfFile);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i bit = _mm_set1_epi8(0x20);
  std::uint64_t s = 0;
  std::uint64_t t = 0;
  std::uint64_t l = 0;
  for (unsigned k = 0; k < 64; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
    const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, low), bytes),
                                      _mm_cmpeq_epi8(bytes, ctrl_z));
    s |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(stop))} << k;
    t |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)))} << k;
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k + 1));
    const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k + 2));
    const __m128i word =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, bit), _mm_set1_epi8('t')),
                                    _mm_cmpeq_epi8(_mm_or_si128(b1, bit), _mm_set1_epi8('a'))),
                      _mm_cmpeq_epi8(_mm_or_si128(b2, bit), _mm_set1_epi8('b')));
    l |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(word))} << k;
  }
  *stops = s & ~t;
  *tabs = t;
  *letters = l;
}

const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

void LineReader::LoadWindowByBytes(std::size_t from) {
  const char* at = data_ + from;
  stops_ = 0;
  tabs_ = 0;
  letters_ = 0;
  const std::size_t left = end_ - from;
  const std::size_t n = std::min<std::size_t>(kWindow, left);
  const auto lower = [&](std::size_t k) { return static_cast<unsigned char>(at[k]) | 0x20; };
  for (std::size_t k = 0; k < n; ++k) {
    const auto c = static_cast<unsigned char>(at[k]);
    if (kClasses[c] != kPlain) stops_ |= std::uint64_t{1} << k;
    if (c == '\t') tabs_ |= std::uint64_t{1} << k;
    if (k + 2 < left && lower(k) == 't' && lower(k + 1) == 'a' && lower(k + 2) == 'b') {
      letters_ |= std::uint64_t{1} << k;
    }
  }
}

// The bytes are looked at in windows of 64: a window shows where lines end, marks and tabs
// stand, and the lines that begin in it are cut from it.
std::size_t LineReader::FindSpecial(std::size_t from, bool* tabs) {
  bool tab = false;
  while (from < end_) {
    if (from - win_ >= kWindow) LoadWindow(from);
    const auto r = static_cast<unsigned>(from - win_);
    const std::uint64_t tabs_here = tabs_ >> r;
    for (std::uint64_t stops = stops_ >> r; stops != 0; stops &= stops - 1) {
      const auto k = static_cast<unsigned>(std::countr_zero(stops));
      if (kClasses[static_cast<unsigned char>(data_[from + k])] == kPlain) continue;
      *tabs = tab || (tabs_here & ((std::uint64_t{1} << k) - 1)) != 0;
      return from + k;
    }
    tab |= tabs_here != 0;
    from = win_ + kWindow;
  }
  *tabs = tab;
  return end_;
}

void LineReader::SetFastEnd() {
  if (!mapped_) {
    fast_end_ = end_;
    return;
  }
  fast_end_ = std::min(end_ >= kViewSlack ? end_ - kViewSlack + 1 : 0, dropped_ + kDropStep);
}

LineReader::LineReader(std::unique_ptr<InputFile> file, std::size_t buffer_size)
    : file_(std::move(file)), piece_size_(std::max<std::size_t>(buffer_size, 1)) {
#if defined(__x86_64__)
  window_bits_ = kHasAvx2 ? WindowBitsAvx2 : WindowBitsSse2;
#endif
  std::string_view contents;
  if (file_ != nullptr && file_->Map(&contents)) {
    mapped_ = true;
    data_ = contents.data();
    end_ = contents.size();
    SetFastEnd();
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
    fast_end_ = 0;
    win_ = kNoWindow;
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
    fast_end_ = 0;
    win_ = kNoWindow;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  SetFastEnd();
  win_ = kNoWindow;  // the bytes are new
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
    SetFastEnd();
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
      fast_end_ = 0;
      win_ = kNoWindow;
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
    fast_end_ = 0;
    win_ = kNoWindow;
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

bool LineReader::ReadLineSlow(std::string_view* line, Hints* hints) {
  if (!LineAtHand() && AtEnd()) return false;
  // A window that begins with the line serves it and mostly the lines after it.
  LoadWindow(pos_);
  if (TakeLineFromWindow(line, hints)) return true;
  // The lines taken below may hold the letters "tab" for all that is known of them.
  hints->tab_letters = true;
  bool* const tabs = &hints->tabs;
  const char* data = data_;
  // Most lines lie whole in the buffer and hold no mark: they are shown where they are. In
  // a mapped file the kViewSlack bytes behind the line must be the file's too.
  const std::size_t special = FindSpecial(pos_, tabs);
  if (special < end_ && kClasses[static_cast<unsigned char>(data[special])] == kStop &&
      (!mapped_ || special + kViewSlack <= end_)) {
    if (special - pos_ > Text255::kMax) {
      // Only what is kept counts.
      *tabs = std::memchr(data + pos_, '\t', Text255::kMax) != nullptr;
      *line = std::string_view(data + pos_, Text255::kMax);
    } else {
      *line = std::string_view(data + pos_, special - pos_);
    }
    EndLineAt(special);
    return true;
  }
  // Otherwise the line is put together in text_: marks become spaces, and a line that runs
  // on into the next piece of the file is continued there. Only the first 255 characters are
  // kept, the rest is skipped.
  std::size_t length = 0;
  bool ignored = false;
  while (true) {
    data = data_;
    std::size_t i = pos_;
    bool ended = false;
    while (i < end_) {
      const std::size_t next = FindSpecial(i, &ignored);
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
  *tabs = std::memchr(text_, '\t', length) != nullptr;
  *line = std::string_view(text_, length);
  return true;
}

bool LineReader::ReadLine(std::string_view* line) {
  Hints hints;
  return ReadLine(line, &hints);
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
  fast_end_ = 0;
  win_ = kNoWindow;
  return ok;
}

}  // namespace wrenbic
