#include "source/stretch_reader.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "help/unique_name.h"
#include "platform/ordered_window.h"
#include "source/claimed_names.h"
#include "source/list_file.h"
#include "source/list_reader.h"
#include "source/piece_reader.h"
#include "source/recorded_output.h"

namespace wrenbic {
namespace {

// How many names ahead the cutting asks for the slots of the used names' table.
constexpr std::size_t kNamesAhead = 4;

// A list file being read: what its lines are read with, and what its stretches put in
// order so far leave to the next one.
struct FileReading {
  FileReading(PlannedFile file, const IndexTopics& topics)
      : facts(MakeListFileFacts(topics, file.name, file.fixed_title)),
        pieces(std::move(file.file), !file.fixed_title.empty()) {}

  ListFileFacts facts;
  PieceReader pieces;
  // The pieces taken from the window and still needed by a stretch, and the number of the
  // first of them.
  std::deque<std::unique_ptr<PreparedPiece>> kept;
  std::size_t first_kept = 0;
  CarriedState carried;
  std::size_t stretches_open = 0;  // cut and not yet put in order
  bool cut_all = false;            // its last stretch is cut
};

// An item of the window of pieces: a piece of a file to prepare, or, without one, the start
// of the file.
struct PieceItem {
  FileReading* file;
  std::unique_ptr<PreparedPiece> piece;
};

// The lines of a stretch, from line `first_line` of its first piece to line `end_line`
// (without it) of its last, the names of its topics and tables, and what reading it ahead
// gave.
struct Stretch {
  Stretch(FileReading& file, std::size_t first_piece, std::size_t first_line,
          std::int32_t memory_figure)
      : file(file),
        first_piece(first_piece),
        first_line(first_line),
        memory_figure(memory_figure) {}

  FileReading& file;
  // The console text that goes before the stretch's own: a file's first stretch has the
  // line that says the file is processed.
  std::string lead;
  std::vector<const PreparedPiece*> pieces;  // kept by the file
  std::size_t first_piece;                   // the number of pieces.front() in its file
  std::size_t first_line;
  std::size_t end_line = 0;
  ClaimedNames names;
  // The memory figure of its progress lines, taken in the run's thread when the stretch is
  // cut: the platform is asked from one thread only.
  std::int32_t memory_figure;
  // Made by reading it ahead; none when that could not even start (it is then read in
  // order).
  std::optional<RecordedOutput> recorded;
  CarriedState carried;  // what reading it ahead left

  PieceLines Lines() const { return PieceLines(pieces, first_line, end_line); }
};

class AheadReader {
 public:
  AheadReader(PlanFiles& files, ListStores& stores, WorkerPool& pool, std::size_t stretch_bytes)
      : files_(files),
        stores_(stores),
        pool_(pool),
        stretch_bytes_(
            std::max<std::size_t>(stretch_bytes != 0 ? stretch_bytes : kStretchBytes, 1)),
        pieces_ahead_(pool.threads() + 3),
        most_open_(pool.threads()),
        // The cutting waits for pieces, and the stretches for the cutting: pieces go first.
        pieces_(pool, &Prepare, /*help=*/false, /*urgent=*/true),
        stretches_(pool, [this](Stretch& s) { ReadAhead(s); }) {}

  void Run() {
    TopUpPieces();
    while (!pieces_.empty() && !stopped_) {
      std::unique_ptr<PieceItem> item = pieces_.Take();
      TopUpPieces();
      if (item->piece == nullptr) {
        StartFile(*item->file);
      } else {
        FileReading& file = *item->file;
        file.pieces.DoneWith(*item->piece);
        file.kept.push_back(std::move(item->piece));
        Cut(*file.kept.back(), file.first_kept + file.kept.size() - 1);
      }
      while (!stretches_.empty() && stretches_.OldestDone()) PutOldestInOrder();
      while (stretches_.size() > most_open_) PutOldestInOrder();
    }
    EndFile();
    while (!stretches_.empty()) PutOldestInOrder();
  }

 private:
  static void Prepare(PieceItem& item) {
    if (item.piece == nullptr) return;
    const ListFileFacts& facts = item.file->facts;
    item.piece->PrepareAhead(facts.FileName, !facts.FixedTitle.empty());
  }

  // Keeps the pool's share of pieces under preparation, from the next files once a file is
  // cut into pieces to its end.
  void TopUpPieces() {
    while (pieces_.size() < pieces_ahead_) {
      if (reading_ == nullptr || reading_->pieces.ended()) {
        if (reading_ != nullptr) {
          // A failed read or close of a list file ends it like its end, without a report.
          int close_error = 0;
          reading_->pieces.Close(&close_error);
          reading_ = nullptr;
        }
        std::optional<PlannedFile> next = files_.Next();
        if (!next) return;
        files_in_.push_back(std::make_unique<FileReading>(std::move(*next), stores_.topics));
        reading_ = files_in_.back().get();
        pieces_.Add(std::make_unique<PieceItem>(PieceItem{reading_, nullptr}));
        continue;
      }
      std::unique_ptr<PreparedPiece> piece;
      if (!stock_.empty()) {
        piece = std::move(stock_.back());
        stock_.pop_back();
      }
      piece = reading_->pieces.Next(std::move(piece));
      if (piece == nullptr) continue;  // the file ended with its last piece
      pieces_.Add(std::make_unique<PieceItem>(PieceItem{reading_, std::move(piece)}));
    }
  }

  std::unique_ptr<Stretch> NewStretch(FileReading& file, std::size_t first_piece,
                                      std::size_t first_line) {
    ++file.stretches_open;
    return std::make_unique<Stretch>(file, first_piece, first_line, stores_.memory.LargestBlock());
  }

  void StartFile(FileReading& file) {
    EndFile();
    cutting_ = &file;
    piece_bytes_ = 0;
    stretch_start_ = 0;
    building_ = NewStretch(file, file.first_kept + file.kept.size(), 0);
    building_->lead = ProcessingLine(file.facts.FileName) + "\n";
    // A file with a fixed title is one topic from its first line on.
    in_topic_ = !file.facts.FixedTitle.empty();
    if (in_topic_) {
      ClaimName(file.facts.FixedTitle, UsedNames::HashOfName(file.facts.FixedTitle.view()));
    }
  }

  // Hands the last stretch of the file being cut to the pool: it ends with the file (or
  // where making a name stopped the run).
  void EndFile() {
    if (cutting_ == nullptr) return;
    building_->end_line = building_->pieces.empty() ? 0 : building_->pieces.back()->lines.size();
    stretches_.Add(std::move(building_));
    cutting_->cut_all = true;
    cutting_ = nullptr;
  }

  // Goes through the lines of the piece that the list reader will ask a name for, as it
  // will: cuts the stretch at a separator line once it is long enough, and makes the name of
  // every topic and table unique in the order the reader asks for them.
  void Cut(const PreparedPiece& piece, std::size_t number) {
    const std::vector<PreparedPiece::NameLine>& name_lines = piece.name_lines;
    for (std::size_t k = 0; k < std::min(kNamesAhead, name_lines.size()); ++k) {
      stores_.used_names.Prefetch(name_lines[k].key_hash);
    }
    for (std::size_t k = 0; k < name_lines.size() && !stopped_; ++k) {
      if (k + kNamesAhead < name_lines.size()) {
        stores_.used_names.Prefetch(name_lines[k + kNamesAhead].key_hash);
      }
      const PreparedPiece::NameLine& name_line = name_lines[k];
      const std::size_t i = name_line.line;
      if (name_line.separator) {
        const std::size_t at = piece_bytes_ + name_line.text_at;
        if (at - stretch_start_ >= stretch_bytes_ && (i > 0 || !building_->pieces.empty())) {
          if (i > 0) building_->pieces.push_back(&piece);
          building_->end_line = i > 0 ? i : building_->pieces.back()->lines.size();
          stretches_.Add(std::move(building_));
          building_ = NewStretch(*cutting_, number, i);
          stretch_start_ = at;
        }
        // A SECTION entry holds no topic; its lines are dropped up to the next separator.
        in_topic_ = !name_line.section;
        if (in_topic_) ClaimName(name_line.key, name_line.key_hash);
      } else if (in_topic_) {
        ClaimName(name_line.key, name_line.key_hash);
      }
    }
    piece_bytes_ += piece.texts.size();
    building_->pieces.push_back(&piece);
  }

  // `hash`: UsedNames::HashOfName(name).
  void ClaimName(const Text255& name, std::uint32_t hash) {
    ClaimedName claimed;
    try {
      claimed.as_asked = MakeUnique(name, hash, stores_.used_names, claimed.journal, &claimed.name);
    } catch (...) {
      // The run stops at this name: the stretch's reader stops there when it asks for it,
      // and nothing after it is read.
      claimed.journal.Stop(std::current_exception());
      stopped_ = true;
    }
    building_->names.names.push_back(std::move(claimed));
  }

  // On a thread of the pool: reads the stretch into topics apart from the run's stores.
  void ReadAhead(Stretch& s) const {
    try {
      s.recorded.emplace(s.names, stores_.topics.KeywordTopics.size(), s.memory_figure);
    } catch (...) {
      return;  // read in order instead
    }
    try {
      PieceLines lines = s.Lines();
      s.carried = ReadTopics(*s.recorded, lines, s.file.facts);
    } catch (...) {
      s.recorded->Stop(std::current_exception());
    }
  }

  void PutOldestInOrder() {
    std::unique_ptr<Stretch> s = stretches_.Take();
    FileReading& file = s->file;
    if (!s->lead.empty()) stores_.mark.console.Write(s->lead);
    if (s->recorded && s->recorded->ReadsAsInOrder(stores_.topics, file.carried.CaptionPending)) {
      s->recorded->PutInOrder(stores_);
      file.carried = s->carried;
    } else {
      s->names.next = 0;
      InOrderOutput in_order(stores_, &s->names);
      PieceLines lines = s->Lines();
      file.carried = ReadTopics(in_order, lines, file.facts, file.carried);
    }
    --file.stretches_open;
    // The file's pieces before the first one a stretch of it still needs go to the stock,
    // with their room for the pieces to come.
    std::size_t needed = file.first_kept + file.kept.size();
    if (!stretches_.empty() && &stretches_.Oldest().file == &file) {
      needed = stretches_.Oldest().first_piece;
    } else if (building_ != nullptr && &building_->file == &file) {
      needed = building_->first_piece;
    }
    while (file.first_kept < needed && !file.kept.empty()) {
      stock_.push_back(std::move(file.kept.front()));
      file.kept.pop_front();
      ++file.first_kept;
    }
    // The stretch holds thousands of small blocks from the allocator's pools of the threads
    // that read it: a thread of the pool frees them, rather than this one, which would wait
    // for those pools' locks.
    pool_.Submit([spent = std::shared_ptr<Stretch>(std::move(s))] {});
    // Files end in order, as their stretches do.
    while (!files_in_.empty() && files_in_.front()->cut_all &&
           files_in_.front()->stretches_open == 0) {
      files_in_.pop_front();
    }
  }

  PlanFiles& files_;
  ListStores& stores_;
  WorkerPool& pool_;
  const std::size_t stretch_bytes_;
  const std::size_t pieces_ahead_;  // pieces under preparation at most
  const std::size_t most_open_;     // stretches cut and not yet put in order, at most

  // The files whose stretches are not all put in order yet, in order; the one whose pieces
  // are read, and the one whose pieces are cut.
  std::deque<std::unique_ptr<FileReading>> files_in_;
  FileReading* reading_ = nullptr;
  FileReading* cutting_ = nullptr;
  std::unique_ptr<Stretch> building_;                  // the stretch being cut
  std::vector<std::unique_ptr<PreparedPiece>> stock_;  // pieces done with, for their room
  std::size_t piece_bytes_ = 0;    // the bytes of the lines of the file's pieces before
  std::size_t stretch_start_ = 0;  // the bytes of the file before building_'s first line
  bool in_topic_ = false;          // the lines scanned last belong to a topic
  bool stopped_ = false;           // making a name stopped the run

  // Declared last: their destructors wait for the pool's work on them, which uses the
  // members above.
  OrderedWindow<PieceItem> pieces_;
  OrderedWindow<Stretch> stretches_;
};

}  // namespace

void ReadFilesAhead(PlanFiles& files, ListStores& stores, WorkerPool& pool,
                    std::size_t stretch_bytes) {
  AheadReader reader(files, stores, pool, stretch_bytes);
  reader.Run();
}

}  // namespace wrenbic
