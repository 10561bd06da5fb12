#include "source/prepared_piece.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "help/used_names.h"
#include "platform/line_reader.h"
#include "source/separator.h"
#include "source/table_marker.h"
#include "source/title_words.h"
#include "text/expand_tabs.h"
#include "text/upper_case.h"

namespace wrenbic {

namespace {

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
  name_lines.clear();
  journal.Clear();
  if (marks == nullptr) {
    marks = std::make_unique<MarkRecorder>(journal);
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
  // The reports of a separator line are the reader's to write, in order, when it gets there:
  // they go to the journal when the line is decoded ahead, and nowhere otherwise (the
  // reader then decodes it itself).
  StringConsole dropped;
  Text255 line;
  if (mark_ahead && !entry_line.empty()) {
    entry = DecodeSeparatorLine(Text255(entry_line), file_name, dropped).entry;
    entry_known = true;
    dropped.Clear();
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
      const Journal::Mark from = journal.Now();
      DecodedSeparator separator = DecodeSeparatorLine(
          line, file_name, mark_ahead ? static_cast<Console&>(journal) : dropped);
      dropped.Clear();
      const bool section = IsSectionKey(separator.TopicKey.view());
      const Text255 key = section ? Text255() : separator.TopicKey;
      name_lines.push_back({static_cast<std::uint32_t>(lines.size()), out.text_at, true, section,
                            key, UsedNames::HashOfName(key.view())});
      if (mark_ahead) {
        entry = separator.entry;
        entry_known = true;
        out.mark = static_cast<std::int64_t>(decoded.size());
        decoded.push_back({std::move(separator), from, journal.Now()});
      }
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

void PreparedPiece::PrepareAhead(std::string_view file_name, bool fixed_title) {
  try {
    Prepare(file_name, fixed_title, /*mark_ahead=*/true);
  } catch (...) {
    Prepare(file_name, fixed_title, /*mark_ahead=*/false);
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
  line->journal = nullptr;
  line->run = l.run;
  if (l.separator) {
    if (l.mark >= 0) {
      const PreparedPiece::Decoded& d = piece.decoded[static_cast<std::size_t>(l.mark)];
      line->decoded = &d.separator;
      line->journal = &piece.journal;
      line->report_from = d.from;
      line->report_to = d.to;
    }
  } else if (l.mark >= 0 && mark != nullptr) {
    *mark = piece.marks->Get(static_cast<std::size_t>(l.mark));
    line->mark = mark;
  }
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
  if (!ApplyPieceRun(piece, next_line_ - 1, topic, mark)) return false;
  next_line_ += l.run - 1;
  return true;
}

bool ApplyPieceRun(const PreparedPiece& piece, std::size_t i, TopicBody& topic, MarkContext& mark) {
  const PreparedPiece::Line& l = piece.lines[i];
  return piece.marks->ApplyRecords(static_cast<std::size_t>(l.mark), l.run, topic, mark);
}

}  // namespace wrenbic
