#include "help/rtf_document.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "help/rtf_syntax.h"
#include "help/topic_renderer.h"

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

struct RtfDocument::Opening {
  std::unique_ptr<OutputFile> file;
  int error = 0;
  Completion done;
};

struct RtfDocument::Closing {
  std::unique_ptr<OutputFile> file;
  bool closed = false;
  int error = 0;
  Completion done;
};

RtfDocument::RtfDocument(FileSystem& fs, std::string name, std::size_t buffer_size,
                         WorkerPool* opener)
    : name_(std::move(name)),
      buffer_size_(buffer_size == 0 ? 1 : buffer_size),
      normal_buffer_size_(buffer_size_) {
  if (name_.size() > kMaxFileName) name_.resize(kMaxFileName);
  MakeRoom(buffer_size_ + kSlack);
  threads_may_close_ = fs.UsableFromThreads();
  if (opener != nullptr && opener->threads() > 0 && threads_may_close_) {
    auto opening = std::make_shared<Opening>();
    opener->Submit([opening, &fs, name = name_] {
      opening->file = fs.CreateOutput(name, &opening->error);
      opening->done.Done();
    });
    opening_ = std::move(opening);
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
  opening_->done.Wait();
  file_ = std::move(opening_->file);
  const int error = opening_->error;
  opening_.reset();
  if (!file_) Fail(error);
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
    std::memcpy(bytes_.get() + size_, bytes.data(), take);
    size_ += take;
    bytes.remove_prefix(take);
    Flush();
  }
  char* out = bytes_.get() + size_;
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  Wrote(out + bytes.size());
}

// Writes out the pending bytes when they leave too little room; a request larger than the
// whole room (an uncommonly long bold-marked line) gets a larger room.
void RtfDocument::MakeRoom(std::size_t n) {
  if (n <= room_ - size_) return;
  Flush();
  if (n <= room_) return;
  bytes_ = std::make_unique_for_overwrite<char[]>(n);
  room_ = n;
}

void RtfDocument::Flush() {
  if (background_ != nullptr) {
    // The buffer goes to the writing job as it is, and a free one takes its place.
    if (size_ == 0) return;
    BackgroundWriter::Block full{std::move(bytes_), room_};
    background_->Write(std::move(full), size_);
    BackgroundWriter::Block next = background_->Free();
    bytes_ = std::move(next.bytes);
    room_ = next.room;
    size_ = 0;
    return;
  }
  AwaitOpen();
  if (!failed_ && file_ && size_ > 0) {
    int error = 0;
    if (!file_->Write(bytes_.get(), size_, &error)) Fail(error);
  }
  size_ = 0;
}

// Ends the background writing when Close leaves its loop, by an error too: everything
// handed over is written first, the pending bytes stay for this thread, and a failed write
// becomes the document's.
struct RtfDocument::BackgroundStop {
  RtfDocument& doc;
  BackgroundWriter* background;
  ~BackgroundStop() {
    if (background == nullptr) return;
    background->Finish();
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
  {
    // With two threads or more, one writes the document's buffers out while the others
    // render: the writing thread then only copies the topics into the buffers.
    std::unique_ptr<BackgroundWriter> background;
    if (pool.threads() >= 2 && file_ && !failed_) {
      Flush();  // what went before, by this thread
      background = std::make_unique<BackgroundWriter>(pool, *file_, kBackgroundBuffers,
                                                      kBackgroundBuffer + kSlack);
    }
    BackgroundStop stop{*this, background.get()};
    if (background) {
      background_ = background.get();
      BackgroundWriter::Block first = background_->Free();
      bytes_ = std::move(first.bytes);
      room_ = first.room;
      buffer_size_ = kBackgroundBuffer;
    }
    TopicRenderer renderer(pool, directory_, swap, bold_words, resolver,
                           background ? pool.threads() - 1 : pool.threads());
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) WriteBytes(rtf::kPageBreak);
      // The store's state decides first, as when the record is read here. A topic rendered
      // ahead tells what its body holds: the body itself is likely in another processor's
      // cache then, and its reports are not written yet.
      if (!renderer.ahead()) {
        const TopicBody& body = *directory_.at(i).Body;
        if (body.Swapped) swap.CheckReadable(body);
      }
      TopicRenderer::Rendered& topic = renderer.Take(i);
      if (renderer.ahead() && topic.swapped) swap.CheckReadable(topic.swap_pos, topic.swap_length);
      if (topic.read_failed) swap.ReadFailed(topic.read_error);
      // What the topic rendered before a failure stays in the document, its reports on the
      // console; then the failure ends the run.
      WriteBytes(topic.bytes.view());
      console.Write(topic.reports);
      if (topic.failure) std::rethrow_exception(topic.failure);
      // A body in memory goes to the store as after writing it; no thread reads its lines.
      if (!topic.swapped) swap.SwapOut(*directory_.at(i).Body);
      // The running count as a progress line, in one piece.
      char progress[24];
      char* end = std::to_chars(progress, progress + sizeof progress - 1, i).ptr;
      *end++ = '\r';
      console.Write(std::string_view(progress, static_cast<std::size_t>(end - progress)));
    }
  }
  WriteBytes(rtf::kDocumentEnd);
  if (abandon_directory_) {
    directory_.Abandon();
  } else {
    directory_.Clear(&pool);
  }
  Flush();
  if (!file_) return;
  if (pool.threads() > 0 && threads_may_close_) {
    auto closing = std::make_shared<Closing>();
    closing->file = std::move(file_);
    closing_ = closing;
    try {
      pool.Submit([closing] {
        closing->closed = closing->file->Close(&closing->error);
        closing->file.reset();
        closing->done.Done();
      });
      return;
    } catch (const std::bad_alloc&) {
      // The job was never queued: this thread closes the file.
      file_ = std::move(closing->file);
      closing_.reset();
    }
  }
  int error = 0;
  if (!file_->Close(&error)) Fail(error);
  file_.reset();
}

void RtfDocument::WaitClosed() {
  if (!closing_) return;
  closing_->done.Wait();
  if (!closing_->closed) Fail(closing_->error);
  closing_.reset();
}

}  // namespace wrenbic
