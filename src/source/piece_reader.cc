#include "source/piece_reader.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "source/separator.h"
#include "text/text255.h"

namespace wrenbic {

namespace {

// A file in memory is told to drop what its pieces took once that is this much again.
constexpr std::size_t kDropBytes = 1024 * 1024;

// The file is read in blocks of the piece size, within these bounds.
constexpr std::size_t kLeastRead = 4 * 1024;
constexpr std::size_t kReadSize = 64 * 1024;

// The line that starts at `start` as the line reader gives it, when it is a separator: its
// first 255 bytes, the marks read as spaces (which changes nothing the separator test looks
// at). Empty otherwise.
std::string SeparatorLineAt(std::string_view bytes, std::size_t start) {
  if (bytes[start] != '-') return std::string();
  const std::string_view head = bytes.substr(start, Text255::kMax);
  std::string line(head.substr(0, head.find_first_of("\r\n")));
  if (!IsSeparatorLine(line, false)) return std::string();
  for (char& c : line) {
    if (c >= '\x02' && c <= '\x04') c = ' ';
  }
  return line;
}

// Whether a CR not followed by a LF ends a line in the bytes.
bool HasLoneCr(std::string_view bytes) {
  for (std::size_t cr = bytes.find('\r'); cr != std::string_view::npos;
       cr = bytes.find('\r', cr + 1)) {
    if (cr + 1 < bytes.size() && bytes[cr + 1] != '\n') return true;
  }
  return false;
}

// The last separator line of the bytes (which begin at a line start), as SeparatorLineAt
// gives it; empty when there is none.
std::string LastSeparatorLine(std::string_view bytes) {
  // The lines that start after a LF (or at the start), from the last one back.
  std::size_t found = std::string_view::npos;
  std::string line;
  for (std::size_t end = bytes.size(); found == std::string_view::npos;) {
    const void* lf = end == 0 ? nullptr : ::memrchr(bytes.data(), '\n', end);
    const std::size_t start =
        lf == nullptr ? 0
                      : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    if (start < bytes.size()) {
      line = SeparatorLineAt(bytes, start);
      if (!line.empty()) found = start;
    }
    if (lf == nullptr) break;
    end = start - 1;
  }
  // A line that starts after a lone CR further on could be a later separator: then every
  // line start is looked at, from the end.
  if (!HasLoneCr(bytes.substr(found == std::string_view::npos ? 0 : found))) return line;
  for (std::size_t start = bytes.size(); start-- > 0;) {
    if (start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r') continue;
    line = SeparatorLineAt(bytes, start);
    if (!line.empty()) return line;
  }
  return std::string();
}

}  // namespace

PieceReader::PieceReader(std::unique_ptr<InputFile> file, bool fixed_title, std::size_t piece_size)
    : file_(std::move(file)),
      fixed_title_(fixed_title),
      piece_size_(std::max<std::size_t>(piece_size, 1)),
      next_piece_size_(std::min(piece_size_, kFirstPieceSize)) {
  if (file_ == nullptr) {
    ended_ = true;
  } else {
    mapped_ = file_->Map(&map_);
    if (mapped_ && map_.empty()) ended_ = true;
  }
}

std::unique_ptr<PreparedPiece> PieceReader::Next(std::unique_ptr<PreparedPiece> reuse) {
  // The room a line longer than the pieces needed is not kept.
  if (reuse != nullptr && reuse->room > 2 * (kPieceSize + kReadSize)) {
    reuse->data.reset();
    reuse->room = 0;
  }
  return ReadPiece(std::move(reuse));
}

void PieceReader::DoneWith(const PreparedPiece& piece) {
  if (!mapped_ || file_ == nullptr) return;
  const auto at = reinterpret_cast<std::uintptr_t>(piece.bytes.data());
  const auto start = reinterpret_cast<std::uintptr_t>(map_.data());
  if (at < start || at - start > map_.size()) return;  // not a view of the mapped bytes
  done_ = std::max(done_, static_cast<std::size_t>(at - start) + piece.bytes.size());
  if (done_ - dropped_ >= kDropBytes) {
    file_->DropMapped(done_);
    dropped_ = done_;
  }
}

void PieceReader::NoteEntryLine(Piece& piece) {
  if (fixed_title_) return;
  piece.entry_line = entry_line_;
  std::string last = LastSeparatorLine(piece.bytes);
  if (!last.empty()) entry_line_ = std::move(last);
}

std::unique_ptr<PieceReader::Piece> PieceReader::CutPiece(std::unique_ptr<Piece> piece) {
  if (ended_) return nullptr;
  const std::string_view rest = map_.substr(map_at_);
  // The piece ends with the first line that ends after the piece size: at a LF, or at a CR
  // that a byte other than a LF follows; otherwise with the file.
  std::size_t cut = rest.size();
  if (rest.size() > next_piece_size_) {
    const char* d = rest.data();
    const std::size_t from = next_piece_size_ - 1;
    const void* lf = ::memchr(d + from, '\n', rest.size() - from);
    const std::size_t lf_at =
        lf == nullptr ? rest.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - d);
    cut = lf == nullptr ? rest.size() : lf_at + 1;
    for (std::size_t at = from; at < lf_at;) {
      const void* cr = ::memchr(d + at, '\r', lf_at - at);
      if (cr == nullptr) break;
      const auto cr_at = static_cast<std::size_t>(static_cast<const char*>(cr) - d);
      if (cr_at + 1 < rest.size() && d[cr_at + 1] != '\n') {
        cut = cr_at + 1;
        break;
      }
      at = cr_at + 1;
    }
  }
  // Ctrl-Z ends the file.
  if (const void* eof = std::memchr(rest.data(), 0x1A, cut)) {
    cut = static_cast<std::size_t>(static_cast<const char*>(eof) - rest.data());
    ended_ = true;
    if (cut == 0) return nullptr;
  }
  next_piece_size_ = std::min(2 * next_piece_size_, piece_size_);
  if (piece == nullptr) piece = std::make_unique<Piece>();
  piece->entry_line.clear();
  piece->bytes = rest.substr(0, cut);
  map_at_ += cut;
  if (map_at_ == map_.size()) ended_ = true;
  NoteEntryLine(*piece);
  return piece;
}

std::unique_ptr<PieceReader::Piece> PieceReader::ReadPiece(std::unique_ptr<Piece> piece) {
  if (mapped_) return CutPiece(std::move(piece));
  if (ended_ && pending_.empty()) return nullptr;
  // The piece starts with the bytes after the last one's cut and gets the file's next blocks
  // read straight into it, until it holds a line end past the piece size or the file ends.
  if (piece == nullptr) piece = std::make_unique<Piece>();
  piece->entry_line.clear();
  std::size_t room = pending_.size() + std::clamp(next_piece_size_, kLeastRead, kReadSize);
  std::unique_ptr<char[]> data;
  if (piece->room >= room) {
    data = std::move(piece->data);
    room = piece->room;
  } else {
    data = std::make_unique_for_overwrite<char[]>(room);
  }
  std::size_t size = pending_.size();
  if (size > 0) std::memcpy(data.get(), pending_.data(), size);
  pending_.clear();
  // The last line end found in the bytes so far (0: none), each byte looked at once, so that
  // a file without line ends is read in linear time.
  std::size_t last_end = 0;
  bool lf_seen = false;
  const auto find_ends = [&](std::size_t from) {
    const char* d = data.get();
    if (const void* lf = ::memrchr(d + from, '\n', size - from)) {
      last_end = static_cast<std::size_t>(static_cast<const char*>(lf) - d) + 1;
      lf_seen = true;
      return;
    }
    // Without any LF, a CR that has a byte after it ends a line; the last byte is judged
    // once the next one is read.
    if (lf_seen) return;
    const std::size_t first = from > 0 ? from - 1 : 0;
    if (size - first < 2) return;
    if (const void* cr = ::memrchr(d + first, '\r', size - 1 - first)) {
      last_end = static_cast<std::size_t>(static_cast<const char*>(cr) - d) + 1;
    }
  };
  find_ends(0);
  std::size_t cut = 0;
  for (;;) {
    if (ended_) {
      cut = size;
      break;
    }
    if (size >= next_piece_size_ && last_end > 0) {
      cut = last_end;
      break;
    }
    // Too little yet, or one line longer than the piece: read on.
    const std::size_t want = std::clamp(next_piece_size_, kLeastRead, kReadSize);
    if (room - size < want) {
      auto larger = std::make_unique_for_overwrite<char[]>(std::max(2 * room, size + want));
      std::memcpy(larger.get(), data.get(), size);
      data = std::move(larger);
      room = std::max(2 * room, size + want);
    }
    int error = 0;
    const std::ptrdiff_t n = file_->Read(data.get() + size, want, &error);
    if (n <= 0) {
      // A read error ends the file like its physical end, as for the line reader.
      ended_ = true;
      continue;
    }
    std::size_t before = size;
    // Ctrl-Z ends the file.
    const void* eof = std::memchr(data.get() + size, 0x1A, static_cast<std::size_t>(n));
    if (eof != nullptr) {
      size = static_cast<std::size_t>(static_cast<const char*>(eof) - data.get());
      ended_ = true;
    } else {
      size += static_cast<std::size_t>(n);
    }
    find_ends(before);
    // Of a line longer than a read, the reader takes the first 255 bytes and passes over the
    // rest up to its end: the bytes between are dropped (all but the last, which may be a CR
    // whose LF is still to come), so that such a line takes no more room than that.
    const std::size_t line_start = last_end;
    const std::size_t keep = line_start + Text255::kMax + 1;
    if (!ended_ && size > keep + kReadSize) {
      const char* d = data.get();
      const std::size_t drop = size - 1 - keep;
      if (std::memchr(d + keep, '\n', drop) == nullptr &&
          std::memchr(d + keep, '\r', drop) == nullptr) {
        data[keep] = data[size - 1];
        size = keep + 1;
      }
    }
  }
  if (cut == 0) return nullptr;  // the file ended with nothing left
  next_piece_size_ = std::min(2 * next_piece_size_, piece_size_);
  pending_.assign(data.get() + cut, size - cut);
  piece->data = std::move(data);
  piece->room = room;
  piece->bytes = std::string_view(piece->data.get(), cut);
  NoteEntryLine(*piece);
  return piece;
}

bool PieceReader::Close(int* error) {
  if (file_ == nullptr || closed_) return true;
  closed_ = true;
  return file_->Close(error);
}

}  // namespace wrenbic
