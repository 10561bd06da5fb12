#include "source/stretch_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "help/unique_name.h"
#include "help/used_names.h"
#include "source/line_preparer.h"
#include "source/list_file.h"
#include "text/limits.h"
#include "xref/incomplete_log.h"

namespace wrenbic {
namespace {

// The index topics a stretch can add lines to, besides the interrupt and keyword topics.
constexpr NamedTopic CategoryTopics::*kCategories[] = {
    &CategoryTopics::MiscTopic,     &CategoryTopics::TablesTopic, &CategoryTopics::CmosTopic,
    &CategoryTopics::FarCallsTopic, &CategoryTopics::MemoryTopic, &CategoryTopics::MsrTopic,
    &CategoryTopics::OpcodesTopic,  &CategoryTopics::PortsTopic,
};

// The index topics by position: the interrupt topics, the index topic, the categories,
// then the keyword topics.
constexpr std::size_t kFirstCategory = 257;
constexpr std::size_t kFirstKeyword = kFirstCategory + std::size(kCategories);

// How many names ahead the cutting asks for the slots of the used names' table.
constexpr std::size_t kNamesAhead = 4;

std::size_t IndexTopicCount(const IndexTopics& topics) {
  return kFirstKeyword + topics.KeywordTopics.size();
}

NamedTopic& IndexTopicAt(IndexTopics& topics, std::size_t pos) {
  if (pos < 256) return topics.InterruptTopics[pos];
  if (pos == 256) return topics.IndexTopic;
  if (pos < kFirstKeyword) return topics.Categories.*kCategories[pos - kFirstCategory];
  return topics.KeywordTopics[pos - kFirstKeyword];
}

struct FileReading;

// Lines of a stretch from line `first_line` of its first piece to line `end_line` (without
// it) of its last, the names of its topics and tables, and what reading it apart gave.
struct Stretch {
  Stretch(FileReading& file, std::size_t first_piece, std::size_t first_line,
          std::int32_t memory_figure)
      : file(file),
        first_piece(first_piece),
        first_line(first_line),
        memory(memory_figure, memory_figure) {}

  FileReading& file;
  // The console text that goes before the stretch's own: a file's first stretch has the
  // line that says the file is processed.
  std::string lead;
  std::vector<const PreparedPiece*> pieces;
  std::size_t first_piece;  // the file's count of pieces before pieces.front()
  std::size_t first_line;
  std::size_t end_line = 0;
  ClaimedNames names;
  // The memory figure of its progress lines, taken in the run's thread when the stretch is
  // cut: the platform is asked from one thread only.
  FixedMemoryInfo memory;

  StringConsole console;
  std::string log_text;
  IncompleteLog log{&log_text};
  MarkContext mark{console, log};
  // Made on the thread that reads the stretch, with a body for each index topic the
  // stretch adds lines to; `touched` lists those by position.
  std::unique_ptr<IndexTopics> topics;
  std::vector<std::uint16_t> touched;
  bool redo = false;  // to be read again in order, whatever it gave
  HeldTopics held;
  CarriedState carried;
  std::exception_ptr stop;  // what stopped reading it, after this much console and log text
  std::size_t stop_console_at = 0;
  std::size_t stop_log_at = 0;

  bool claimed = false;  // a thread reads it, or the run's thread does (under claim_mutex_)
  Completion done;
};

// A list file being read: its lines, the pieces its stretches still need, and what its
// stretches put in order so far left.
struct FileReading {
  FileReading(ReaderContext& ctx, std::unique_ptr<InputFile> file, const std::string& name,
              const Text255& fixed_title)
      : facts(MakeListFileFacts(ctx.topics, name, fixed_title)),
        lines(std::move(file), *ctx.pool, name, !fixed_title.empty(), ctx.pieces) {}

  ListFileFacts facts;
  LinePreparer lines;
  std::deque<std::unique_ptr<PreparedPiece>> pieces;  // taken and still needed
  std::size_t first_piece = 0;                        // the number of pieces.front()
  CarriedState carried;
  std::size_t stretches_open = 0;  // cut and not yet put in order
  bool cut_all = false;            // the file's last stretch is cut
};

}  // namespace

class StretchReading::Reader {
 public:
  explicit Reader(ReaderContext& ctx)
      : ctx_(ctx),
        pool_(*ctx.pool),
        stretch_bytes_(
            std::max<std::size_t>(ctx.stretch_bytes != 0 ? ctx.stretch_bytes : kStretchBytes, 1)),
        most_open_(pool_.threads()) {}

  ~Reader() {
    // Stretches no thread has taken are not read any more; the others are waited for.
    for (std::unique_ptr<Stretch>& stretch : open_) {
      if (!Claim(*stretch)) stretch->done.Wait();
    }
    for (std::size_t n = outstanding_.load(); n != 0; n = outstanding_.load()) {
      outstanding_.wait(n);
    }
    open_.clear();
    building_.reset();
    for (std::unique_ptr<FileReading>& file : files_) {
      for (std::unique_ptr<PreparedPiece>& piece : file->pieces) {
        file->lines.GiveBack(std::move(piece));
      }
    }
  }

  void Add(std::unique_ptr<InputFile> input, const std::string& name, const Text255& fixed_title) {
    // A name that stopped the run stops it before the next file is read: putting the
    // stretch that asks for it in order ends the run there.
    if (stopped_) Finish();
    files_.push_back(std::make_unique<FileReading>(ctx_, std::move(input), name, fixed_title));
    FileReading& file = *files_.back();
    // The file's first pieces go to the pool now, to be prepared while the last pieces of the
    // file before are cut: otherwise the cutting waits for them at the start of every file.
    file.lines.Start();
    EndCutting();
    if (stopped_) Finish();
    cutting_ = &file;
    piece_bytes_ = 0;
    stretch_start_ = 0;
    building_ = NewStretch(file, 0, 0);
    building_->lead = "processing " + name + std::string(38, ' ') + "\n";
    // A file with a fixed title is one topic from its first line on.
    in_topic_ = !fixed_title.empty();
    if (in_topic_) ClaimName(fixed_title, UsedNames::HashOfName(fixed_title.view()));
    // The pieces read so far are cut; those the pool still prepares once the file is read
    // to its end are cut by the next Add, or by Finish.
    while (!stopped_ && !file.lines.ReadToEnd() && CutNextPiece(file)) {
    }
  }

  void Finish() {
    EndCutting();
    while (!open_.empty()) PutOldestInOrder();
  }

 private:
  std::unique_ptr<Stretch> NewStretch(FileReading& file, std::size_t first_piece,
                                      std::size_t first_line) {
    auto stretch =
        std::make_unique<Stretch>(file, first_piece, first_line, ctx_.memory.LargestBlock());
    stretch->held.keyword_probes.resize(ctx_.topics.KeywordTopics.size());
    stretch->held.console = &stretch->console;
    stretch->held.log = &stretch->log_text;
    return stretch;
  }

  // Takes the file's next piece and cuts it, putting in order what is done meanwhile; false
  // at the end of the file.
  bool CutNextPiece(FileReading& file) {
    std::unique_ptr<PreparedPiece> piece = file.lines.TakePiece();
    if (piece == nullptr) return false;
    const std::size_t number = file.first_piece + file.pieces.size();
    file.pieces.push_back(std::move(piece));
    Scan(file, *file.pieces.back(), number);
    while (!open_.empty() && open_.front()->done.IsDone()) PutOldestInOrder();
    while (open_.size() > most_open_) PutOldestInOrder();
    return true;
  }

  // Cuts the rest of the file being cut, if any, and hands its last stretch to the pool.
  void EndCutting() {
    if (cutting_ == nullptr) return;
    FileReading& file = *cutting_;
    cutting_ = nullptr;
    while (!stopped_ && CutNextPiece(file)) {
    }
    // A failed read or close of a list file ends it like its end, without a report.
    int close_error = 0;
    file.lines.Close(&close_error);
    // The last stretch ends with the file (or where making a name stopped the run).
    building_->end_line = building_->pieces.empty() ? 0 : building_->pieces.back()->lines.size();
    Submit(std::move(building_));
    file.cut_all = true;
  }

  // Goes through the lines of the piece numbered `number` that the list reader will ask a
  // name for, as it will: cuts the stretch at a separator line once it is long enough, and
  // makes the name of every topic and table unique in the order the reader asks for them.
  // Each stretch gets the piece once: the one cut here when it is cut, the last one at the
  // end.
  void Scan(FileReading& file, const PreparedPiece& piece, std::size_t number) {
    const std::vector<PreparedPiece::NameLine>& name_lines = piece.name_lines;
    for (std::size_t k = 0; k < std::min(kNamesAhead, name_lines.size()); ++k) {
      ctx_.used_names.Prefetch(name_lines[k].key_hash);
    }
    for (std::size_t k = 0; k < name_lines.size(); ++k) {
      if (k + kNamesAhead < name_lines.size()) {
        ctx_.used_names.Prefetch(name_lines[k + kNamesAhead].key_hash);
      }
      const PreparedPiece::NameLine& name_line = name_lines[k];
      if (stopped_) break;
      const std::size_t i = name_line.line;
      if (name_line.separator) {
        const std::size_t at = piece_bytes_ + name_line.text_at;
        if (at - stretch_start_ >= stretch_bytes_ && (i > 0 || !building_->pieces.empty())) {
          if (i > 0) building_->pieces.push_back(&piece);
          building_->end_line = i > 0 ? i : building_->pieces.back()->lines.size();
          Submit(std::move(building_));
          building_ = NewStretch(file, number, i);
          stretch_start_ = at;
        }
        // A SECTION entry holds no topic; its lines are dropped up to the next separator.
        in_topic_ = !name_line.section;
        if (in_topic_) ClaimName(name_line.key, name_line.key_hash);
      } else if (in_topic_) {
        ClaimName(name_line.key, name_line.key_hash);
      }
    }
    building_->pieces.push_back(&piece);
    piece_bytes_ += piece.texts.size();
  }

  // `hash`: UsedNames::HashOfName(name).
  void ClaimName(const Text255& name, std::uint32_t hash) {
    ClaimedName claimed;
    try {
      claimed.as_asked = MakeUnique(name, hash, ctx_.used_names, quiet_, &claimed.name);
    } catch (...) {
      // The run stops at this name: the stretch's reader stops there when it asks for it,
      // and nothing after it is read.
      claimed.stop = std::current_exception();
      stopped_ = true;
    }
    claimed.console_text = quiet_.text();
    quiet_.Clear();
    building_->names.names.push_back(std::move(claimed));
  }

  // Claims the stretch for the calling thread; false when another thread has it.
  bool Claim(Stretch& s) {
    std::lock_guard<std::mutex> lock(claim_mutex_);
    if (s.claimed) return false;
    s.claimed = true;
    return true;
  }

  void Submit(std::unique_ptr<Stretch> stretch) {
    ++stretch->file.stretches_open;
    {
      std::lock_guard<std::mutex> lock(claim_mutex_);
      open_.push_back(std::move(stretch));
    }
    outstanding_.fetch_add(1);
    // A job reads the oldest stretch no thread has taken yet (the run's thread may have
    // taken this one and be done with it by then).
    pool_.Submit([this] {
      Stretch* s = nullptr;
      {
        std::lock_guard<std::mutex> lock(claim_mutex_);
        s = ClaimOldest(open_);
      }
      if (s != nullptr) {
        ReadApart(*s);
        s->done.Done();
      }
      // Then it frees the stretches put in order meanwhile. Each holds thousands of small
      // blocks, from the allocator's pools of the threads that read it: the run's thread
      // would wait for those threads' locks to free them.
      std::vector<std::unique_ptr<Stretch>> spent;
      std::vector<std::unique_ptr<InputFile>> spent_files;
      {
        std::lock_guard<std::mutex> lock(claim_mutex_);
        spent.swap(spent_);
        spent_files.swap(spent_files_);
      }
      spent.clear();
      spent_files.clear();
      if (outstanding_.fetch_sub(1) == 1) outstanding_.notify_all();
    });
  }

  // Puts the stretch into topics against stores of its own.
  void ReadApart(Stretch& s) const {
    try {
      s.topics = std::make_unique<IndexTopics>();
      s.topics->KeywordTopics.resize(ctx_.topics.KeywordTopics.size());
      ReaderContext apart{ctx_.files, s.console,      s.memory, ctx_.used_names,
                          ctx_.swap,  ctx_.directory, s.mark,   *s.topics,
                          nullptr,    nullptr,        &s.names, &s.held};
      PieceLines lines(s.pieces, s.first_line, s.end_line);
      s.carried = ReadTopics(apart, lines, s.file.facts);
    } catch (...) {
      s.stop = std::current_exception();
      s.stop_console_at = s.console.text().size();
      s.stop_log_at = s.log_text.size();
    }
    // The run's thread looks at these only, not at every index topic.
    if (s.topics == nullptr) return;
    try {
      for (std::size_t pos = 0; pos < IndexTopicCount(*s.topics); ++pos) {
        if (IndexTopicAt(*s.topics, pos).Body != nullptr) {
          s.touched.push_back(static_cast<std::uint16_t>(pos));
        }
      }
    } catch (const std::bad_alloc&) {
      // Without the list the stretch cannot be put in order as it was read: it is read
      // again in order, where the shortage shows as it would.
      s.touched.clear();
      s.redo = true;
    }
  }

  void PutOldestInOrder() {
    Stretch& s = *open_.front();
    // A stretch no thread has taken yet is read here rather than waited for.
    if (Claim(s)) {
      ReadApart(s);
      s.done.Done();
    } else {
      s.done.Wait();
    }
    PutInOrder(s);
    FileReading& file = s.file;
    --file.stretches_open;
    {
      // The next job frees the stretch (see Submit).
      std::lock_guard<std::mutex> lock(claim_mutex_);
      spent_.push_back(std::move(open_.front()));
      open_.pop_front();
    }
    // The file's pieces before the first one a stretch of it still needs go back.
    std::size_t needed = file.first_piece + file.pieces.size();
    if (!open_.empty() && &open_.front()->file == &file) {
      needed = open_.front()->first_piece;
    } else if (building_ != nullptr && &building_->file == &file) {
      needed = building_->first_piece;
    }
    while (file.first_piece < needed && !file.pieces.empty()) {
      file.lines.GiveBack(std::move(file.pieces.front()));
      file.pieces.pop_front();
      ++file.first_piece;
    }
    // Files end in order, as their stretches do. Destroying a file unmaps it, which holds up
    // every thread of the process for a while; the next job does that too.
    if (file.cut_all && file.stretches_open == 0) {
      std::unique_ptr<InputFile> input = file.lines.ReleaseFile();
      files_.pop_front();
      std::lock_guard<std::mutex> lock(claim_mutex_);
      spent_files_.push_back(std::move(input));
    }
  }

  // Whether reading the stretch apart gave what reading it in order would.
  bool ReadAsInOrder(Stretch& s) const {
    if (s.redo || s.file.carried.CaptionPending) return false;
    // Every index topic takes the stretch's lines without growing beyond its limit.
    for (const std::uint16_t pos : s.touched) {
      const TopicBody& own = *IndexTopicAt(*s.topics, pos).Body;
      const TopicBody* run = IndexTopicAt(ctx_.topics, pos).Body.get();
      const std::size_t lines = run != nullptr ? run->Lines.size() : 0;
      const std::size_t keys = run != nullptr ? run->LinkTargets.size() : 0;
      if (lines + own.Lines.size() > kMaxListEntries ||
          keys + own.LinkTargets.size() > kMaxListEntries) {
        return false;
      }
    }
    // A keyword topic that already ends with the line would not have taken it again.
    for (std::size_t i = 0; i < s.held.keyword_probes.size(); ++i) {
      const std::optional<Text255>& probe = s.held.keyword_probes[i];
      const TopicBody* run = ctx_.topics.KeywordTopics[i].Body.get();
      if (probe && run != nullptr && !run->Lines.empty() &&
          run->Lines.View(run->Lines.size() - 1) == probe->view()) {
        return false;
      }
    }
    return true;
  }

  void PutInOrder(Stretch& s) {
    if (!s.lead.empty()) ctx_.console.Write(s.lead);
    if (!ReadAsInOrder(s)) {
      ReaderContext in_order = ctx_;
      in_order.names = &s.names;
      in_order.held = nullptr;
      in_order.stretches = nullptr;
      s.names.next = 0;
      PieceLines lines(s.pieces, s.first_line, s.end_line);
      s.file.carried = ReadTopics(in_order, lines, s.file.facts, s.file.carried);
      return;
    }
    const std::string_view console = s.console.text();
    const std::string_view log = s.log_text;
    std::size_t console_done = 0;
    std::size_t log_done = 0;
    const auto write_up_to = [&](std::size_t console_at, std::size_t log_at) {
      if (console_at > console_done) {
        ctx_.console.Write(console.substr(console_done, console_at - console_done));
      }
      console_done = console_at;
      ctx_.mark.log.WriteRecords(log.substr(log_done, log_at - log_done));
      log_done = log_at;
    };
    for (HeldTopic& topic : s.held.topics) {
      write_up_to(topic.console_at, topic.log_at);
      ctx_.swap.SwapOutRecord(
          *topic.entry->Body,
          std::string_view(s.held.records).substr(topic.record_at, topic.record_size));
      ctx_.directory.Insert(std::move(topic.entry), topic.key);
    }
    if (s.stop) {
      write_up_to(s.stop_console_at, s.stop_log_at);
      std::rethrow_exception(s.stop);
    }
    write_up_to(console.size(), log.size());
    for (const std::uint16_t pos : s.touched) {
      const TopicBody& own = *IndexTopicAt(*s.topics, pos).Body;
      TopicBody& to = IndexBody(IndexTopicAt(ctx_.topics, pos));
      to.LinkTargets.AppendFrom(own.LinkTargets, 0, own.LinkTargets.size());
      to.Lines.AppendCounted(own.Lines.Counted(), own.Lines.size());
    }
    s.file.carried = s.carried;
  }

  ReaderContext& ctx_;
  WorkerPool& pool_;
  const std::size_t stretch_bytes_;
  const std::size_t most_open_;  // stretches cut and not yet put in order, at most

  // The files whose stretches are not all put in order yet, in order.
  std::deque<std::unique_ptr<FileReading>> files_;
  FileReading* cutting_ = nullptr;     // the file whose pieces are being cut
  std::unique_ptr<Stretch> building_;  // the stretch being cut
  std::size_t piece_bytes_ = 0;        // the bytes of the lines of the file's pieces before
  std::size_t stretch_start_ = 0;      // the bytes of the file before building_'s first line
  bool in_topic_ = false;              // the lines scanned last belong to a topic
  bool stopped_ = false;               // making a name stopped the run
  StringConsole quiet_;
  // Cut, in order, not yet put in order; the list and the stretches' `claimed` are guarded by
  // claim_mutex_.
  std::deque<std::unique_ptr<Stretch>> open_;
  std::vector<std::unique_ptr<Stretch>> spent_;          // put in order, to be freed by a job
  std::vector<std::unique_ptr<InputFile>> spent_files_;  // read, to be destroyed by a job
  std::mutex claim_mutex_;
  std::atomic<std::size_t> outstanding_{0};  // jobs handed to the pool and not yet ended
};
StretchReading::StretchReading(ReaderContext& ctx) : reader_(std::make_unique<Reader>(ctx)) {}
StretchReading::~StretchReading() = default;

void StretchReading::Add(std::unique_ptr<InputFile> file, const std::string& file_name,
                         const Text255& fixed_title) {
  reader_->Add(std::move(file), file_name, fixed_title);
}

void StretchReading::Finish() { reader_->Finish(); }

}  // namespace wrenbic
