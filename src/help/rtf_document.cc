#include "help/rtf_document.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "help/rtf_syntax.h"
#include "help/topic_renderer.h"
#include "platform/journal.h"

namespace wrenbic {

namespace {

// Longer file names are cut to this many characters.
constexpr std::size_t kMaxFileName = 79;

// Room held beyond the buffer size: a rendered line that starts just before the buffer is
// full still fits.
constexpr std::size_t kSlack = 8192;

// While the topics are written, full buffers of this size go to a thread of their own, and
// this many of them circulate.
constexpr std::size_t kBackgroundBuffer = 256 * 1024;
constexpr std::size_t kBackgroundBuffers = 4;

}  // namespace

RtfDocument::RtfDocument(FileSystem& fs, std::string name, std::size_t buffer_size,
                         WorkerPool* opener)
    : name_(std::move(name)),
      buffer_size_(buffer_size == 0 ? 1 : buffer_size),
      normal_buffer_size_(buffer_size_) {
  if (name_.size() > kMaxFileName) name_.resize(kMaxFileName);
  MakeRoom(buffer_size_ + kSlack);
  threads_may_close_ = fs.UsableFromThreads();
  if (opener != nullptr && opener->threads() > 0 && threads_may_close_) {
    opening_ = std::make_unique<TaskGroup>(*opener);
    opening_->Run([this, &fs] { file_ = fs.CreateOutput(name_, &open_error_); });
    WriteBytes(kDocumentHeader);  // into the buffer, which holds it
    return;
  }
  int error = 0;
  file_ = fs.CreateOutput(name_, &error);
  if (!file_) {
    Fail(error);
    return;
  }
  WriteBytes(kDocumentHeader);
}

// A run that stops early still leaves the topics written so far on disk.
RtfDocument::~RtfDocument() {
  WaitClosed();
  AwaitOpen();
  if (!file_) return;
  Flush();
  int error = 0;
  file_->Close(&error);
}

// A failed creation counts from here on as one in the constructor: the bytes so far and
// every later write are dropped, and the run reports the error at its end.
void RtfDocument::AwaitOpen() {
  if (!opening_) return;
  opening_->Wait();
  opening_.reset();
  if (!file_) Fail(open_error_);
}

void RtfDocument::Fail(int error) {
  if (failed_) return;
  failed_ = true;
  error_ = error;
}

// A block larger than the room left (a whole rendered topic) goes through the buffer in
// pieces, so that the buffer keeps its size.
void RtfDocument::WriteBytes(std::string_view bytes) {
  while (bytes.size() > room_ - size_) {
    const std::size_t take = room_ - size_;
    std::memcpy(bytes_.data() + size_, bytes.data(), take);
    size_ += take;
    bytes.remove_prefix(take);
    Flush();
  }
  char* out = bytes_.data() + size_;
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  Wrote(out + bytes.size());
}

// Writes out the pending bytes when they leave too little room; a request larger than the
// whole room (an uncommonly long bold-marked line) gets a larger room.
void RtfDocument::MakeRoom(std::size_t n) {
  if (n <= room_ - size_) return;
  Flush();
  if (n <= room_) return;
  bytes_.resize(n);
  room_ = n;
}

void RtfDocument::Flush() {
  if (background_ != nullptr) {
    // The buffer goes to the writer as it is, and a free one takes its place.
    if (size_ == 0) return;
    background_->Write(std::move(bytes_), size_);
    bytes_ = background_->Free();
    room_ = bytes_.size();
    size_ = 0;
    return;
  }
  AwaitOpen();
  if (!failed_ && file_ && size_ > 0) {
    int error = 0;
    if (!file_->Write(bytes_.data(), size_, &error)) Fail(error);
  }
  size_ = 0;
}

// Ends the background writing when Close leaves its loop, by an error too: everything
// handed over is written first, the pending bytes stay for this thread, and a failed write
// becomes the document's.
struct RtfDocument::BackgroundStop {
  RtfDocument& doc;
  OrderedWriter* background;
  ~BackgroundStop() {
    if (background == nullptr) return;
    background->Drain();
    doc.background_ = nullptr;
    doc.buffer_size_ = doc.normal_buffer_size_;
    if (background->failed()) doc.Fail(background->error());
  }
};

void RtfDocument::Close(Console& console, SwapStore& swap, const std::vector<Text255>& bold_words,
                        LinkResolver& resolver, WorkerPool& pool) {
  AwaitOpen();
  directory_.Renumber(&pool);
  console.Progress(std::string(54, ' '));
  const std::size_t count = directory_.count();
  // Rendering reads the directory from several threads: everything it would otherwise
  // make on first use is made now. Resolving a qualified key reads other topics' titles, so
  // every topic gets its body first (an absent one is an empty body).
  for (std::size_t i = 0; i < count; ++i) {
    directory_.PrefetchEntry(i + TopicDirectory::kEntriesAhead);
    TopicEntry& entry = directory_.at(i);
    if (!entry.Body) entry.Body = std::make_unique<TopicBody>();
  }
  // Where each distinct link key leads is worked out once, by every thread, before the
  // topics are rendered; the prefix index is made then if the resolver has not made it.
  resolver.Prepare(directory_, pool);
  directory_.PrefixIndex();
  WriteTopics(console, swap, bold_words, resolver, pool);
  WriteBytes(rtf::kDocumentEnd);
  if (abandon_directory_) {
    directory_.Abandon();
  } else {
    directory_.Clear();
  }
  Flush();
  if (!file_) return;
  if (pool.threads() > 0 && threads_may_close_) {
    // Closing a large new file takes the system a while: a thread of the pool does it while
    // the run goes on, and WaitClosed takes the outcome.
    closing_ = std::make_unique<TaskGroup>(pool);
    closing_->Run([this] {
      closed_ = file_->Close(&close_error_);
      file_.reset();
    });
    return;
  }
  int error = 0;
  if (!file_->Close(&error)) Fail(error);
  file_.reset();
}

void RtfDocument::WaitClosed() {
  if (!closing_) return;
  closing_->Wait();
  closing_.reset();
  if (!closed_) Fail(close_error_);
}

void RtfDocument::WriteTopics(Console& console, SwapStore& swap,
                              const std::vector<Text255>& bold_words, LinkResolver& resolver,
                              WorkerPool& pool) {
  // With threads, the pool's threads write the document's buffers out while they render:
  // the writing thread then only copies the topics into the buffers.
  std::unique_ptr<OrderedWriter> background;
  if (pool.threads() > 0 && file_ && !failed_) {
    Flush();  // what went before, by this thread
    OutputFile* file = file_.get();
    background = std::make_unique<OrderedWriter>(
        pool, [file](const char* data, std::size_t n, int* e) { return file->Write(data, n, e); },
        kBackgroundBuffers, kBackgroundBuffer + kSlack);
  }
  BackgroundStop stop{*this, background.get()};
  if (background) {
    background_ = background.get();
    bytes_ = background_->Free();
    room_ = bytes_.size();
    buffer_size_ = kBackgroundBuffer;
  }
  TopicRenderer renderer(pool, directory_, swap, bold_words, resolver);
  NoRecords no_records;  // resolving links writes only console text
  while (std::unique_ptr<TopicRenderer::Group> group = renderer.Next()) {
    std::size_t bytes_done = 0;
    Journal::Mark reports_done;
    for (std::size_t k = 0; k < group->topics.size(); ++k) {
      const std::size_t i = group->first + k;
      const TopicRenderer::Rendered& topic = group->topics[k];
      if (i > 0) WriteBytes(rtf::kPageBreak);
      // The store's state decides first, as when the record is read here: a topic rendered
      // ahead tells what its body holds, and its reports are not written yet.
      if (topic.swapped) swap.CheckReadable(topic.swap_pos, topic.swap_length);
      if (topic.read_failed) swap.ReadFailed(topic.read_error);
      // What the topic rendered before a failure stays in the document, its reports on the
      // console; then the failure ends the run.
      WriteBytes(group->bytes.view().substr(bytes_done, topic.bytes_end - bytes_done));
      bytes_done = topic.bytes_end;
      if (k + 1 == group->topics.size()) {
        group->journal.WriteOutRest(reports_done, console, no_records);
      } else {
        group->journal.WriteOut(reports_done, topic.reports_end, console, no_records);
      }
      reports_done = topic.reports_end;
      // A body in memory goes to the store as after writing it; no thread reads its lines.
      if (!topic.swapped) swap.SwapOut(*directory_.at(i).Body);
      // The running count as a progress line, in one piece.
      char progress[24];
      char* end = std::to_chars(progress, progress + sizeof progress - 1, i).ptr;
      *end++ = '\r';
      console.Write(std::string_view(progress, static_cast<std::size_t>(end - progress)));
    }
  }
}

}  // namespace wrenbic
