#include "source/line_preparer.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "help/used_names.h"
#include "platform/line_reader.h"
#include "source/separator.h"
#include "source/title_words.h"
#include "source/topic_index.h"
#include "text/expand_tabs.h"
#include "text/upper_case.h"

namespace wrenbic {

namespace {

// A file in memory is told to drop what its pieces took once that is this much again.
constexpr std::size_t kDropBytes = 1024 * 1024;

// The file is read in blocks of the piece size, within these bounds.
constexpr std::size_t kLeastRead = 4 * 1024;
constexpr std::size_t kReadSize = 64 * 1024;

// A piece of the file, read back from memory.
class PieceInput : public InputFile {
 public:
  explicit PieceInput(std::string_view bytes) : rest_(bytes) {}
  std::ptrdiff_t Read(char* buf, std::size_t n, int*) override {
    n = std::min(n, rest_.size());
    std::memcpy(buf, rest_.data(), n);
    rest_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }
  bool Close(int*) override { return true; }

 private:
  std::string_view rest_;
};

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

// Whether the line may be one of the title forms of an entry.
bool MayBeTitleLine(std::string_view line) {
  char head[kTitleWordColumns];
  const std::size_t n = std::min(line.size(), sizeof head);
  for (std::size_t i = 0; i < n; ++i) head[i] = UpperChar(static_cast<unsigned char>(line[i]));
  return StartsWithTitleWord(std::string_view(head, n));
}

}  // namespace

void PreparedPiece::Prepare(std::string_view file_name, bool fixed_title, bool mark_ahead) {
  texts.clear();
  lines.clear();
  decoded.clear();
  reports.clear();
  name_lines.clear();
  if (marks == nullptr) {
    marks = std::make_unique<MarkRecorder>();
  } else {
    marks->Reset();
  }
  texts.reserve(bytes.size() + bytes.size() / 8);
  // One read takes the whole piece: the reader needs no buffer larger than that.
  LineReader reader(std::make_unique<PieceInput>(bytes),
                    std::clamp<std::size_t>(bytes.size(), 1, LineReader::kBufferSize));
  // A fixed-title file is all one entry, the empty one; elsewhere the entry is that of the
  // last separator so far, known once the file has had one.
  bool entry_known = fixed_title;
  EntryContext entry;
  // The reports of a separator line are the reader's to write, in order, when it gets there.
  StringConsole quiet;
  Text255 line;
  if (mark_ahead && !entry_line.empty()) {
    entry = DecodeSeparatorLine(Text255(entry_line), file_name, quiet).entry;
    entry_known = true;
    quiet.Clear();
  }
  char expanded[kTabOutputSize] = {};
  std::string_view raw;
  while (reader.ReadLine(&raw)) {
    Line out{static_cast<std::uint32_t>(texts.size()), 0, kNoTable, -1, 0, false};
    if (IsSeparatorLine(raw, fixed_title)) {
      out.separator = true;
      out.text_size = static_cast<std::uint32_t>(raw.size());
      texts.append(raw);
      line.Clear();
      line.Append(raw);
      DecodedSeparator separator = DecodeSeparatorLine(line, file_name, quiet);
      const bool section = IsSectionKey(separator.TopicKey.view());
      const Text255 key = section ? Text255() : separator.TopicKey;
      name_lines.push_back({static_cast<std::uint32_t>(lines.size()), out.text_at, true, section,
                            key, UsedNames::HashOfName(key.view())});
      if (mark_ahead) {
        entry = separator.entry;
        entry_known = true;
        out.mark = static_cast<std::int64_t>(decoded.size());
        decoded.push_back({std::move(separator), static_cast<std::uint32_t>(reports.size()),
                           static_cast<std::uint32_t>(quiet.text().size())});
        reports += quiet.text();
      }
      quiet.Clear();
    } else {
      static_assert(LineReader::kViewSlack >= kTabInputSlack);
      static_assert(kTabOutputSize >= Text255::kMax + kTableWordSlack);
      const std::size_t length = ExpandTabs(raw.data(), raw.size(), expanded);
      const std::size_t table_at = FindTableWord(expanded, length);
      if (table_at != std::string_view::npos) out.table_at = static_cast<std::uint32_t>(table_at);
      out.text_size = static_cast<std::uint32_t>(length);
      texts.append(expanded, length);
      line.Clear();
      line.Append(std::string_view(expanded, length));
      std::optional<Text255> table;
      if (table_at != std::string_view::npos) table = TableMarkerNumber(line, table_at);
      if (table) {
        const Text255 key = Text255("#") + table->view();
        name_lines.push_back({static_cast<std::uint32_t>(lines.size()), out.text_at, false, false,
                              key, UsedNames::HashOfName(key.view())});
      }
      if (mark_ahead && entry_known) {
        out.mark = marks->Record(line, entry);
        const bool plain = out.mark >= 0 && !MayBeTitleLine(line.view()) && !table;
        out.run = plain ? 1 : 0;
      }
    }
    lines.push_back(out);
  }
  // The runs, from the end: a run goes on while the marks stay in one scratch topic.
  for (std::size_t i = lines.size(); i-- > 1;) {
    Line& before = lines[i - 1];
    const Line& next = lines[i];
    if (before.run > 0 && next.run > 0 &&
        marks->Adjacent(static_cast<std::size_t>(before.mark),
                        static_cast<std::size_t>(next.mark))) {
      before.run = next.run + 1;
    }
  }
}

PieceStock::PieceStock() = default;
PieceStock::~PieceStock() = default;
void PieceStock::Clear() { pieces_.clear(); }

LinePreparer::LinePreparer(std::unique_ptr<InputFile> file, WorkerPool& pool, std::string file_name,
                           bool fixed_title, PieceStock* stock, std::size_t piece_size)
    : file_(std::move(file)),
      pool_(pool),
      stock_(stock),
      file_name_(std::move(file_name)),
      fixed_title_(fixed_title),
      piece_size_(std::max<std::size_t>(piece_size, 1)),
      next_piece_size_(std::min(piece_size_, kFirstPieceSize)),
      ahead_(pool.threads() + 3) {
  if (file_ == nullptr) {
    ended_ = true;
  } else {
    mapped_ = file_->Map(&map_);
    if (mapped_ && map_.empty()) ended_ = true;
  }
}

LinePreparer::~LinePreparer() {
  {
    // Jobs still to come find nothing left to prepare.
    std::lock_guard<std::mutex> lock(claim_mutex_);
    for (std::unique_ptr<Piece>& piece : pieces_) {
      if (!piece->claimed) {
        piece->claimed = true;
        piece->done.Done();
      }
    }
  }
  for (std::size_t n = outstanding_.load(); n != 0; n = outstanding_.load()) outstanding_.wait(n);
  for (std::unique_ptr<Piece>& piece : pieces_) {
    piece->done.Wait();
    GiveBack(std::move(piece));
  }
  if (current_ != nullptr) GiveBack(std::move(current_));
}

void LinePreparer::PrepareClaimed(Piece& piece) {
  try {
    piece.Prepare(file_name_, fixed_title_, /*mark_ahead=*/true);
  } catch (...) {
    // Left to the reader's thread, which cuts the piece again without marking ahead.
    piece.lines.clear();
    piece.marks.reset();
  }
  piece.done.Done();
}

void LinePreparer::PrepareNext() {
  Piece* piece = nullptr;
  {
    std::lock_guard<std::mutex> lock(claim_mutex_);
    piece = ClaimOldest(pieces_);
  }
  if (piece != nullptr) PrepareClaimed(*piece);
  if (outstanding_.fetch_sub(1) == 1) outstanding_.notify_all();
}

std::unique_ptr<PreparedPiece> LinePreparer::NewPiece() {
  if (stock_ == nullptr || stock_->pieces_.empty()) return std::make_unique<Piece>();
  std::unique_ptr<Piece> piece = std::move(stock_->pieces_.back());
  stock_->pieces_.pop_back();
  piece->done.Reset();
  piece->claimed = false;
  piece->entry_line.clear();
  return piece;
}

void LinePreparer::GiveBack(std::unique_ptr<Piece> piece) {
  // The pieces of a file in memory come back in order: the memory of those before goes back
  // in large steps, so that a long file does not stay in memory as a whole.
  if (mapped_ && file_ != nullptr && piece->bytes.data() == map_.data() + given_back_) {
    given_back_ += piece->bytes.size();
    if (given_back_ - dropped_ >= kDropBytes) {
      file_->DropMapped(given_back_);
      dropped_ = given_back_;
    }
  }
  if (stock_ == nullptr) return;
  // The room a line longer than the pieces needed is not kept.
  if (piece->room > 2 * (kPieceSize + kReadSize)) {
    piece->data.reset();
    piece->room = 0;
  }
  stock_->pieces_.push_back(std::move(piece));
}

void LinePreparer::NoteEntryLine(Piece& piece) {
  if (fixed_title_) return;
  piece.entry_line = entry_line_;
  std::string last = LastSeparatorLine(piece.bytes);
  if (!last.empty()) entry_line_ = std::move(last);
}

std::unique_ptr<LinePreparer::Piece> LinePreparer::CutPiece() {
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
  std::unique_ptr<Piece> piece = NewPiece();
  piece->bytes = rest.substr(0, cut);
  map_at_ += cut;
  if (map_at_ == map_.size()) ended_ = true;
  NoteEntryLine(*piece);
  return piece;
}

std::unique_ptr<LinePreparer::Piece> LinePreparer::ReadPiece() {
  if (mapped_) return CutPiece();
  if (ended_ && pending_.empty()) return nullptr;
  // The piece starts with the bytes after the last one's cut and gets the file's next blocks
  // read straight into it, until it holds a line end past the piece size or the file ends.
  std::unique_ptr<Piece> piece = NewPiece();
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
  if (cut == 0) {  // the file ended with nothing left
    piece->data = std::move(data);
    piece->room = room;
    GiveBack(std::move(piece));
    return nullptr;
  }
  next_piece_size_ = std::min(2 * next_piece_size_, piece_size_);
  pending_.assign(data.get() + cut, size - cut);
  piece->data = std::move(data);
  piece->room = room;
  piece->bytes = std::string_view(piece->data.get(), cut);
  NoteEntryLine(*piece);
  return piece;
}

void LinePreparer::TopUp() {
  while (pieces_.size() < ahead_) {
    std::unique_ptr<Piece> piece = ReadPiece();
    if (piece == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(claim_mutex_);
      pieces_.push_back(std::move(piece));
    }
    // A job prepares the oldest piece no thread has taken yet.
    outstanding_.fetch_add(1);
    // Urgent: the reader and the jobs that put stretches into topics wait for pieces.
    pool_.Submit([this] { PrepareNext(); }, /*urgent=*/true);
  }
}

void ViewPieceLine(const PreparedPiece& piece, std::size_t i, PreparedLine* line,
                   PreparedMark* mark) {
  const PreparedPiece::Line& l = piece.lines[i];
  line->separator = l.separator;
  line->text = std::string_view(piece.texts).substr(l.text_at, l.text_size);
  line->table_at = l.table_at == PreparedPiece::kNoTable ? std::string_view::npos : l.table_at;
  line->mark = nullptr;
  line->decoded = nullptr;
  line->decode_report = {};
  line->run = l.run;
  if (l.separator) {
    if (l.mark >= 0) {
      const PreparedPiece::Decoded& d = piece.decoded[static_cast<std::size_t>(l.mark)];
      line->decoded = &d.separator;
      line->decode_report = std::string_view(piece.reports).substr(d.report_at, d.report_size);
    }
  } else if (l.mark >= 0 && mark != nullptr) {
    *mark = piece.marks->Get(static_cast<std::size_t>(l.mark));
    line->mark = mark;
  }
}

std::unique_ptr<PreparedPiece> LinePreparer::TakePiece() {
  TopUp();
  if (pieces_.empty()) return nullptr;
  std::unique_ptr<Piece> piece;
  bool here = false;
  {
    std::lock_guard<std::mutex> lock(claim_mutex_);
    piece = std::move(pieces_.front());
    pieces_.pop_front();
    here = !piece->claimed;
    piece->claimed = true;
  }
  // A piece no thread has taken yet is prepared here rather than waited for: waking a
  // thread can take longer than the work.
  if (here) {
    PrepareClaimed(*piece);
  } else {
    piece->done.Wait();
  }
  if (piece->marks == nullptr) piece->Prepare(file_name_, fixed_title_, false);
  // Keep the pool busy while the caller takes this piece.
  TopUp();
  return piece;
}

const PreparedLine* LinePreparer::Next() {
  for (;;) {
    if (current_ != nullptr && next_line_ < current_->lines.size()) {
      ViewPieceLine(*current_, next_line_++, &line_, &mark_);
      return &line_;
    }
    if (current_ != nullptr) GiveBack(std::move(current_));
    current_ = TakePiece();
    if (current_ == nullptr) return nullptr;
    next_line_ = 0;
  }
}

bool LinePreparer::ApplyRun(TopicBody& topic, MarkContext& mark) {
  const Piece::Line& l = current_->lines[next_line_ - 1];
  if (!current_->marks->ApplyRecords(static_cast<std::size_t>(l.mark), l.run, topic, mark)) {
    return false;
  }
  next_line_ += l.run - 1;
  return true;
}

PieceLines::PieceLines(std::vector<const PreparedPiece*> pieces, std::size_t first_line,
                       std::size_t end_line)
    : pieces_(std::move(pieces)), next_line_(first_line), end_line_(end_line) {}

const PreparedLine* PieceLines::Next() {
  while (piece_ < pieces_.size()) {
    const bool last = piece_ + 1 == pieces_.size();
    const std::size_t end = last ? end_line_ : pieces_[piece_]->lines.size();
    if (next_line_ < end) {
      ViewPieceLine(*pieces_[piece_], next_line_++, &line_, &mark_);
      return &line_;
    }
    ++piece_;
    next_line_ = 0;
  }
  return nullptr;
}

bool PieceLines::ApplyRun(TopicBody& topic, MarkContext& mark) {
  const PreparedPiece& piece = *pieces_[piece_];
  const PreparedPiece::Line& l = piece.lines[next_line_ - 1];
  // A run holds no separator, so it never reaches past a stretch that ends at one; the end
  // is checked all the same.
  const bool last = piece_ + 1 == pieces_.size();
  if (last && next_line_ - 1 + l.run > end_line_) return false;
  if (!piece.marks->ApplyRecords(static_cast<std::size_t>(l.mark), l.run, topic, mark)) {
    return false;
  }
  next_line_ += l.run - 1;
  return true;
}

bool LinePreparer::Close(int* error) {
  if (file_ == nullptr || closed_) return true;
  closed_ = true;
  // The file itself stays until the preparer is gone: the pieces of a mapped file view its
  // bytes.
  return file_->Close(error);
}

}  // namespace wrenbic
