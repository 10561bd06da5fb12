#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/text255.h"

namespace wrenbic {

// Reads a text file line by line. A line ends at CR, at CR LF, or at a LF alone; Ctrl-Z
// (0x1A) ends the file like its physical end. A line longer than 255 characters yields its
// first 255 and the rest of that line is skipped. The bytes 0x02, 0x03 and 0x04 (the in-line
// marks of stored lines) are read as spaces. A read error ends the file; error() tells.
class LineReader {
 public:
  // A file that can be mapped (InputFile::Map) is read where it lies, and the memory of what
  // was read is given back in large steps; any other file is read in pieces of `buffer_size`
  // bytes (tests use tiny buffers to put line ends across the pieces). A null file reads as
  // an empty one.
  static constexpr std::size_t kBufferSize = 64 * 1024;
  explicit LineReader(std::unique_ptr<InputFile> file, std::size_t buffer_size = kBufferSize);
  // Reads the next line into *line; false at the end of the file (or after a read error).
  bool ReadLine(Text255* line);
  // The same without a copy: *line shows the line until the next call reads or closes. The
  // kViewSlack bytes behind the line can be read too (what they hold means nothing), so a
  // caller may look at the line sixteen bytes at a time.
  bool ReadLine(std::string_view* line);
  // What is known of a line viewed: whether it holds a tab, and whether it may hold the
  // letters "tab" in a row in any letter case (false: it holds none).
  struct Hints {
    bool tabs = false;
    bool tab_letters = false;
  };
  // The same, and *hints tells of the line.
  bool ReadLine(std::string_view* line, Hints* hints) {
    return TakeLineFromWindow(line, hints) || ReadLineSlow(line, hints);
  }
  static constexpr std::size_t kViewSlack = 16;
  // True when no further line can be read (end of file, Ctrl-Z or read error). Looks ahead.
  bool AtEnd();
  // The system error number of a failed read, 0 when none.
  int error() const { return error_; }
  // Closes the file; false with *error set when closing failed.
  bool Close(int* error);

 private:
  // The common case: the line begins at pos_ in the window looked at last and ends there at
  // a CR or LF, with the kViewSlack bytes behind it in the file, and no mapped bytes are due
  // to be given back. Takes it and true; false (nothing changed) otherwise.
  bool TakeLineFromWindow(std::string_view* line, Hints* hints) {
    const std::size_t pos = pos_;
    const std::size_t r = pos - win_;
    if (r >= kWindow || after_cr_) return false;
    const std::uint64_t stops = stops_ >> r;
    std::uint64_t tab_bits = tabs_ >> r;
    std::uint64_t letter_bits = letters_ >> r;
    std::size_t k = 0;  // the line's length
    if (stops != 0) [[likely]] {
      k = static_cast<std::size_t>(std::countr_zero(stops));
      const std::uint64_t before = (std::uint64_t{1} << k) - 1;
      tab_bits &= before;
      letter_bits &= before;
    } else {
      // The line goes on into the next window, which is looked at now.
      if (win_ + 2 * kWindow > end_) return false;
      LoadWindow(win_ + kWindow);
      if (stops_ == 0) return false;
      const auto more = static_cast<unsigned>(std::countr_zero(stops_));
      k = kWindow - r + more;
      const std::uint64_t before = (std::uint64_t{1} << more) - 1;
      tab_bits |= tabs_ & before;
      letter_bits |= letters_ & before;
    }
    const std::size_t at = pos + k;
    if (at >= fast_end_) return false;
    const char* const data = data_;
    const char c = data[at];
    if (c != '\r' && c != '\n') return false;
    std::size_t next = at + 1;
    bool after_cr = false;
    if (c == '\r') {
      // The LF of a CR LF is passed over here when it is in the same piece, as it mostly is.
      if (next < end_ && data[next] == '\n') {
        ++next;
      } else {
        after_cr = true;
      }
    }
    pos_ = next;
    after_cr_ = after_cr;
    *line = std::string_view(data + pos, k);
    hints->tabs = tab_bits != 0;
    hints->tab_letters = letter_bits != 0;
    return true;
  }
  bool ReadLineSlow(std::string_view* line, Hints* hints);
  bool LineAtHand() const;
  bool Fill();
  // The line ends at buffer position i (a CR, a LF or Ctrl-Z).
  void EndLineAt(std::size_t i);
  // The position of the first byte from `from` on (before end_) that ends a line or is a
  // mark, or end_; *tabs is set when a tab stands before it.
  std::size_t FindSpecial(std::size_t from, bool* tabs);
  // Reads the window of bytes that begins at `from`: with window_bits_ where the bytes after
  // it are there too, else byte by byte.
  void LoadWindow(std::size_t from) {
    win_ = from;
    if (window_bits_ != nullptr && from + kWindow + 2 <= end_) [[likely]] {
      window_bits_(data_ + from, &stops_, &tabs_, &letters_);
    } else {
      LoadWindowByBytes(from);
    }
  }
  void LoadWindowByBytes(std::size_t from);
  // Sets fast_end_ after end_ or dropped_ changed.
  void SetFastEnd();
  std::unique_ptr<InputFile> file_;
  std::size_t piece_size_;
  std::string buffer_;          // a piece of the file, then kViewSlack bytes
  const char* data_ = nullptr;  // the bytes read: buffer_, or the mapped file
  bool mapped_ = false;
  std::size_t dropped_ = 0;  // the mapped bytes given back so far
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool after_cr_ = false;  // the last line ended at a CR: a LF right after it belongs to it
  int error_ = 0;
  // Where the 64 bytes looked at last begin, and which of them end a line or are marks
  // (stops_), are tabs (tabs_) or begin the letters "tab" in any letter case (letters_),
  // bit k for byte win_ + k; none beyond end_.
  static constexpr unsigned kWindow = 64;
  // The mapped bytes already read are given back whenever they come to this many more.
  static constexpr std::size_t kDropStep = 256 * 1024;
  static constexpr std::size_t kNoWindow = ~std::size_t{0} / 2;
  std::size_t win_ = kNoWindow;
  std::uint64_t stops_ = 0;
  std::uint64_t tabs_ = 0;
  std::uint64_t letters_ = 0;
  // Sets the three masks of the window at a pointer from the bytes there and the two after;
  // the fastest the processor has, or none.
  using WindowBits = void (*)(const char* at, std::uint64_t* stops, std::uint64_t* tabs,
                              std::uint64_t* letters);
  WindowBits window_bits_ = nullptr;
  // A line that ends before this position can be shown where it lies: in a mapped file the
  // kViewSlack bytes behind it are the file's and no mapped bytes are due to be given back.
  std::size_t fast_end_ = 0;
  // A line put together from pieces or with its marks replaced, then kViewSlack bytes.
  char text_[Text255::kMax + kViewSlack] = {};
};

}  // namespace wrenbic
