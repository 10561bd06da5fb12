#include "help/swap_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "help/radix_sort.h"
#include "platform/run_stop.h"

namespace wrenbic {

namespace {

constexpr std::string_view kSwappingError = "Swapping error 2";

// Planned reads: one read takes in at most this many bytes, the records it takes in are
// wanted within this many records, and the records read in but not yet wanted take at most
// this many bytes (beyond one read).
constexpr std::size_t kMostPerRead = 128 * 1024;
constexpr std::size_t kReadWithin = 4096;
constexpr std::size_t kMostWaiting = 512 * 1024;

// Releases the text's memory, not just its length: a swapped-out body must not keep the room
// of its lines.
void Release(Text255& text) {
  Text255 gone;
  std::swap(text, gone);
}

}  // namespace

SwapStore::SwapStore(FileSystem& fs, Console& console, std::string name, std::size_t buffer_size)
    : console_(console),
      name_(std::move(name)),
      buffer_size_(std::max<std::size_t>(buffer_size, 1)) {
  main_.Reserve(buffer_size_);
  int error = 0;
  file_ = fs.CreateByteFile(name_, &error);
  if (!file_) Fail("create", error);
}

SwapStore::~SwapStore() {
  // A body still open keeps its lines.
  main_.TakeBack();
  side_.TakeBack();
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
  return flushed_size_ + static_cast<std::int64_t>(main_.done);
}

// Appends n bytes to the file; false (the store then in the error state, or without a
// file) when they were not written.
bool SwapStore::WriteAtEnd(const char* data, std::size_t n) {
  if (failed_ || !file_) return false;
  int error = 0;
  // A read moved the position away from the end; records are always appended.
  if (!at_end_) {
    if (!file_->Seek(flushed_size_, &error)) {
      Fail("seek in", error);
      return false;
    }
    at_end_ = true;
  }
  if (!file_->Write(data, n, &error)) {
    Fail("write", error);
    return false;
  }
  flushed_size_ += static_cast<std::int64_t>(n);
  return true;
}

bool SwapStore::FlushBuffer() {
  const bool written =
      main_.done == 0 ? !failed_ && file_ : WriteAtEnd(main_.bytes.get(), main_.done);
  main_.RecordsWritten();
  return written;
}

// The first room a lent body gets: its count and a line of any length.
constexpr std::size_t kFirstLent = 2 + 1 + Text255::kMax;

void SwapStore::Pending::Reserve(std::size_t more) {
  const std::size_t used = done + open_size();
  if (used + more > room && stream_ == Stream::kMain && done > 0) {
    // The records before the open one go to the file, which makes room at the front.
    store_.FlushBuffer();
  }
  if (done + open_size() + more > room) {
    const std::size_t want =
        std::max({2 * room, done + open_size() + more + kFirstLent, store_.buffer_size_});
    auto grown = std::make_unique_for_overwrite<char[]>(want);
    if (bytes != nullptr) std::memcpy(grown.get(), bytes.get(), done + open_size());
    bytes = std::move(grown);
    room = want;
  }
  if (lent != nullptr) {
    lent->data = bytes.get() + done + 2;
    lent->room = static_cast<std::uint32_t>(room - done - 2);
  }
}

void SwapStore::Pending::Grow(LineRoom& lines, std::size_t more) {
  if (&lines == lent) Reserve(more);
}

void SwapStore::Pending::RecordsWritten() {
  if (lent != nullptr && done > 0) std::memmove(bytes.get(), bytes.get() + done, open_size());
  done = 0;
  if (lent != nullptr) {
    lent->data = bytes.get() + 2;
    lent->room = static_cast<std::uint32_t>(room - 2);
  }
}

void SwapStore::Pending::TakeBack() {
  if (lent == nullptr) return;
  lent->TakeBack();
  lent = nullptr;
}

void SwapStore::Lend(TopicBody& body, Stream stream) {
  Pending& p = PendingOf(stream);
  p.TakeBack();
  LineRoom* room = body.Lines.LendTo(p);
  if (room == nullptr) return;
  p.lent = room;
  p.Reserve(kFirstLent);
}

void SwapStore::Put(const char* data, std::size_t n) {
  if (failed_ || n == 0) return;
  // A record of a body not lent room goes before the open one, which takes its lines back.
  main_.TakeBack();
  if (main_.done + n > main_.room) {
    FlushBuffer();
    if (n >= buffer_size_) {
      // A buffer's worth or more (a large body) is written where it lies.
      WriteAtEnd(data, n);
      return;
    }
  }
  std::memcpy(main_.bytes.get() + main_.done, data, n);
  main_.done += n;
  if (main_.done >= buffer_size_) FlushBuffer();
}

void SwapStore::PutSide(const char* data, std::size_t n) {
  side_.TakeBack();
  side_.Reserve(n);
  if (n > 0) std::memcpy(side_.bytes.get() + side_.done, data, n);
  side_.done += n;
}

namespace {

// Gives the bytes of the body's record, in order, to put(data, n).
template <typename Put>
void WriteRecord(const TopicBody& body, const Put& put) {
  // The count is at most 65,535 (the lists' limit) and read back as unsigned.
  const std::size_t n = body.Lines.size();
  const char count[2] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
  put(count, 2);
  // The lines are held in the record's own form: counted texts back to back.
  if (body.Lines.released()) {
    for (std::size_t i = 0; i < n; ++i) put("", 1);  // each an empty line
  } else {
    put(body.Lines.Counted().data(), body.Lines.Counted().size());
  }
  const char length = static_cast<char>(static_cast<unsigned char>(body.Subtitle.size()));
  put(&length, 1);
  put(body.Subtitle.view().data(), body.Subtitle.size());
}

// The body keeps only its line count and its link targets from here on.
void ReleaseText(TopicBody& body) {
  body.Lines.Release();
  Release(body.Subtitle);
  body.LinkTargets.Compact();
}

}  // namespace

bool SwapStore::CloseLent(TopicBody& body, Pending& p, Stream stream) {
  LineRoom* const lines = body.Lines.LentTo(p);
  if (lines == nullptr) return false;
  if (&PendingOf(stream) != &p) {
    p.TakeBack();
    return false;
  }
  const std::size_t subtitle = body.Subtitle.size();
  p.Reserve(1 + subtitle);  // may write out what comes before and move the lines
  if (Size() < 0) {
    // In the error state the record is not kept.
    p.lent = nullptr;
    lines->Unlend();
    body.SwapPos = -1;
    return true;
  }
  // The count is at most 65,535 (the lists' limit) and read back as unsigned.
  char* const record = p.bytes.get() + p.done;
  const std::size_t n = body.Lines.size();
  record[0] = static_cast<char>(n & 0xFF);
  record[1] = static_cast<char>((n >> 8) & 0xFF);
  char* const after = record + 2 + lines->size;
  *after = static_cast<char>(static_cast<unsigned char>(subtitle));
  if (subtitle > 0) std::memcpy(after + 1, body.Subtitle.view().data(), subtitle);
  const std::size_t length = 2 + std::size_t{lines->size} + 1 + subtitle;
  p.lent = nullptr;
  lines->Unlend();
  body.SwapLength = static_cast<std::uint32_t>(length);
  if (&p == &main_) {
    body.SwapPos = flushed_size_ + static_cast<std::int64_t>(p.done);
    p.done += length;
    if (p.done >= buffer_size_) FlushBuffer();
  } else {
    body.SwapPos = kWaitingPos;
    side_bodies_.emplace_back(&body, static_cast<std::uint32_t>(p.done));
    p.done += length;
    if (p.done >= buffer_size_) WriteSideStream();
  }
  return true;
}

void SwapStore::SwapOut(TopicBody& body, Stream stream) {
  if (body.Swapped) return;
  if (body.SwapPos == -1 && !CloseLent(body, main_, stream) && !CloseLent(body, side_, stream)) {
    if (stream == Stream::kSide && Size() >= 0) {
      side_.TakeBack();
      const auto at = static_cast<std::uint32_t>(side_.done);
      WriteRecord(body, [this](const char* data, std::size_t n) { PutSide(data, n); });
      body.SwapPos = kWaitingPos;
      body.SwapLength = static_cast<std::uint32_t>(side_.done - at);
      side_bodies_.emplace_back(&body, at);
      if (side_.done >= buffer_size_) WriteSideStream();
    } else {
      main_.TakeBack();
      body.SwapPos = Size();
      if (body.SwapPos >= 0) {
        WriteRecord(body, [this](const char* data, std::size_t n) { Put(data, n); });
        body.SwapLength = static_cast<std::uint32_t>(Size() - body.SwapPos);
      }
    }
  }
  ReleaseText(body);
  body.Swapped = true;
}

void SwapStore::WriteSideStream() {
  if (side_bodies_.empty()) return;
  // The records follow what is written so far; in the error state they get no place. They
  // are written where they lie, after the main stream's.
  const std::int64_t base = Size();
  for (const auto& [body, at] : side_bodies_) body->SwapPos = base < 0 ? -1 : base + at;
  if (base >= 0 && FlushBuffer()) WriteAtEnd(side_.bytes.get(), side_.done);
  side_.RecordsWritten();
  side_bodies_.clear();
}

// Records are read back in directory order, which mostly follows the order they were
// written in: the window brings the record wanted and the bytes after it.
std::string_view SwapStore::Record(std::int64_t pos, std::size_t length) {
  std::string_view record;
  if (window_.Find(pos, length, &record)) return record;
  char* const bytes = window_.Start(length);
  if (failed_) return {};
  int error = 0;
  at_end_ = false;
  if (!file_->Seek(pos, &error)) {
    Fail("seek in", error);
    return {};
  }
  std::size_t got = 0;
  while (got < length) {
    const std::ptrdiff_t n = file_->Read(bytes + got, window_.room() - got, &error);
    if (n <= 0) {
      Fail("read", n == 0 ? 0 : error);  // 0: the file ends inside the record
      return {};
    }
    got += static_cast<std::size_t>(n);
  }
  window_.Keep(pos, got);
  return std::string_view(bytes, length);
}

void SwapStore::CheckReadable(const TopicBody& body) {
  if (body.SwapPos == kWaitingPos) WriteSideStream();
  // Without a record, or with a stream that failed (the record may be incomplete and reads
  // are skipped), the lines cannot be brought back.
  if (body.SwapPos < 0 || body.SwapLength < 3 || failed_ || !file_) OrderlyStop(kSwappingError);
  if (!FlushBuffer()) OrderlyStop(kSwappingError);
}

bool SwapStore::Parse(std::string_view record, std::size_t count, Stored* stored) {
  if (record.size() < 3) return false;
  const std::size_t n = static_cast<unsigned char>(record[0]) |
                        (static_cast<std::size_t>(static_cast<unsigned char>(record[1])) << 8);
  if (n != count) return false;  // not this body's record
  // The subtitle is the last counted text: find where the lines end by walking them. The
  // texts must fill the record exactly.
  std::size_t pos = 2;
  std::size_t i = 0;
  const auto step = [&] { pos += 1 + static_cast<unsigned char>(record[pos]); };
  // Four lines take at most 4 * 256 bytes: while that many are left, four steps need no
  // bounds test.
  constexpr std::size_t kFourLines = 4 * 256;
  for (; i + 4 <= n && record.size() - pos > kFourLines; i += 4) {
    step();
    step();
    step();
    step();
  }
  for (; i < n && pos < record.size(); ++i) step();
  if (pos >= record.size() || pos + 1 + static_cast<unsigned char>(record[pos]) != record.size()) {
    return false;
  }
  *stored = {record.substr(2, pos - 2), n, record.substr(pos + 1)};
  return true;
}

void SwapStore::PlanReads(const std::vector<Place>& records) {
  plan_.clear();
  blocks_.clear();
  next_planned_ = 0;
  waiting_bytes_ = 0;
  plan_.reserve(records.size());
  for (const Place& r : records) plan_.push_back({r.pos, r.length, kNone, kNone, nullptr});
  // Records lie back to back: the one that follows a record in the file starts where it ends.
  // The positions are ordered as numbers with the sign bit flipped, which keeps the order of
  // the negative ones (records without a place) before the others.
  std::vector<KeyedIndex> by_place(plan_.size());
  for (std::size_t i = 0; i < by_place.size(); ++i) {
    by_place[i] = {static_cast<std::uint64_t>(plan_[i].pos) ^ (std::uint64_t{1} << 63),
                   static_cast<std::uint32_t>(i)};
  }
  RadixSort(by_place);
  for (std::size_t k = 0; k + 1 < by_place.size(); ++k) {
    Planned& here = plan_[by_place[k].at];
    if (here.pos + here.length == plan_[by_place[k + 1].at].pos) {
      here.next_in_file = by_place[k + 1].at;
    }
  }
}

bool SwapStore::ReadAt(std::int64_t pos, char* into, std::size_t n, std::size_t* got, int* error) {
  *got = 0;
  while (*got < n) {
    const std::ptrdiff_t r =
        file_->ReadAt(into + *got, n - *got, pos + static_cast<std::int64_t>(*got), error);
    if (r < 0) return false;
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  return true;
}

bool SwapStore::ReadPlanned(std::size_t first) {
  // The records that follow in the file, as long as they are still to come, soon enough, and
  // not read in yet.
  std::size_t total = plan_[first].length;
  std::size_t count = 1;
  for (std::uint32_t j = plan_[first].next_in_file;
       j != kNone && j > first && j - first <= kReadWithin && plan_[j].bytes == nullptr &&
       total + plan_[j].length <= kMostPerRead &&
       waiting_bytes_ + total + plan_[j].length <= kMostWaiting;
       j = plan_[j].next_in_file) {
    total += plan_[j].length;
    ++count;
  }
  Block block{std::make_unique_for_overwrite<char[]>(total), 0};
  std::size_t got = 0;
  int error = 0;
  bool ok = ReadAt(plan_[first].pos, block.bytes.get(), total, &got, &error);
  if ((!ok || got < plan_[first].length) && count > 1) {
    // Whether a record can be read must not depend on the records read with it.
    ok = ReadAt(plan_[first].pos, block.bytes.get(), plan_[first].length, &got, &error);
  }
  if (!ok || got < plan_[first].length) {
    Fail("read", ok ? 0 : error);  // 0: the file ends inside the record
    return false;
  }
  const auto index = static_cast<std::uint32_t>(blocks_.size());
  std::size_t at = 0;
  for (std::uint32_t j = static_cast<std::uint32_t>(first);
       count > 0 && at + plan_[j].length <= got; j = plan_[j].next_in_file, --count) {
    plan_[j].bytes = block.bytes.get() + at;
    plan_[j].block = index;
    at += plan_[j].length;
    ++block.waiting;
  }
  waiting_bytes_ += at;
  blocks_.push_back(std::move(block));
  return true;
}

std::string_view SwapStore::PlannedRecord(std::int64_t pos, std::size_t length, bool* planned) {
  *planned = false;
  if (next_planned_ >= plan_.size()) return {};
  const std::size_t i = next_planned_;
  Planned& p = plan_[i];
  if (p.pos != pos || p.length != length) return {};
  *planned = true;
  ++next_planned_;
  if (p.bytes == nullptr && (failed_ || !ReadPlanned(i))) return {};
  const std::string_view record(p.bytes, p.length);
  // The block goes once its last record is read out; the record stays valid until the next
  // read, as a record from the window does.
  waiting_bytes_ -= p.length;
  Block& block = blocks_[p.block];
  if (--block.waiting == 0) {
    done_block_ = std::move(block.bytes);
  }
  return record;
}

SwapStore::Stored SwapStore::Read(const TopicBody& body) {
  CheckReadable(body);
  // The whole record at once: the count, the lines, the subtitle.
  bool planned = false;
  std::string_view record = PlannedRecord(body.SwapPos, body.SwapLength, &planned);
  if (!planned) record = Record(body.SwapPos, body.SwapLength);
  if (record.empty()) OrderlyStop(kSwappingError);
  Stored stored{};
  if (!Parse(record, body.Lines.size(), &stored)) OrderlyStop(kSwappingError);
  return stored;
}

void SwapStore::SwapIn(TopicBody& body) {
  if (!body.Swapped) return;
  const Stored stored = Read(body);
  if (!body.Lines.AssignCounted(stored.lines, stored.count)) OrderlyStop(kSwappingError);
  body.Subtitle = Text255(stored.subtitle);
  body.Swapped = false;
}

void SwapStore::Finish() {
  main_.TakeBack();
  side_.TakeBack();
  main_.done = 0;
  side_.done = 0;
  side_bodies_.clear();
  window_.Forget();
  plan_.clear();
  blocks_.clear();
  done_block_.reset();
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

std::unique_ptr<TopicEntry> MakeTopicEntry(const Text255& name, std::unique_ptr<TopicBody> body,
                                           SwapStore& swap) {
  auto entry = std::make_unique<TopicEntry>();
  entry->Name = name;
  entry->Number = 0;
  entry->Body = body ? std::move(body) : std::make_unique<TopicBody>();
  // Table topics ("#" and their number) are named before every entry of the list, so they
  // are read first and one after the other: they go to a stream of their own.
  swap.SwapOut(*entry->Body,
               name.view().starts_with('#') ? SwapStore::Stream::kSide : SwapStore::Stream::kMain);
  if (entry->Body->Title.empty()) entry->Body->Title = name;
  return entry;
}

}  // namespace wrenbic
