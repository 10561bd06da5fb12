#include "help/rtf_document.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "help/render_buffer.h"
#include "help/rtf_syntax.h"

namespace wrenbic {

namespace {

// Longer file names are cut to this many characters.
constexpr std::size_t kMaxFileName = 79;

// Room held beyond the buffer size: a rendered line that starts just before the buffer is
// full still fits.
constexpr std::size_t kSlack = 8192;

}  // namespace

RtfDocument::RtfDocument(FileSystem& fs, std::string name, std::size_t buffer_size)
    : name_(std::move(name)), buffer_size_(buffer_size == 0 ? 1 : buffer_size) {
  if (name_.size() > kMaxFileName) name_.resize(kMaxFileName);
  pending_.Reserve(buffer_size_ + kSlack);
  pending_.DrainInto(this, buffer_size_);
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
  if (!file_) return;
  Flush();
  int error = 0;
  file_->Close(&error);
}

void RtfDocument::Fail(int error) {
  if (failed_) return;
  failed_ = true;
  error_ = error;
}

void RtfDocument::WriteBytes(std::string_view bytes) { pending_.Append(bytes); }

void RtfDocument::Take(std::string_view bytes) {
  if (failed_ || !file_) return;
  int error = 0;
  if (!file_->Write(bytes.data(), bytes.size(), &error)) Fail(error);
}

void RtfDocument::Close(Console& console, SwapStore& swap, const std::vector<Text255>& bold_words,
                        LinkResolver& resolver) {
  directory_.Renumber();
  console.Progress(std::string(54, ' '));
  // Resolving a qualified key reads other topics' titles, so every topic gets its body first
  // (an absent one is an empty body).
  const std::size_t count = directory_.count();
  for (std::size_t i = 0; i < count; ++i) {
    TopicEntry& entry = directory_.at(i);
    if (!entry.Body) entry.Body = std::make_unique<TopicBody>();
  }
  WriteTopics(console, swap, bold_words, resolver);
  WriteBytes(rtf::kDocumentEnd);
  if (abandon_directory_) {
    directory_.Abandon();
  } else {
    directory_.Clear();
  }
  Flush();
  if (!file_) return;
  int error = 0;
  if (!file_->Close(&error)) Fail(error);
  file_.reset();
}

void RtfDocument::WriteTopics(Console& console, SwapStore& swap,
                              const std::vector<Text255>& bold_words, LinkResolver& resolver) {
  WriterContext ctx{*this, directory_, swap, bold_words, resolver};
  const std::size_t count = directory_.count();
  // The records are read in directory order.
  swap.WriteSideStream();
  std::vector<SwapStore::Place> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TopicBody& body = *directory_.at(i).Body;
    if (body.Swapped && body.SwapPos >= 0) records.push_back({body.SwapPos, body.SwapLength});
  }
  swap.PlanReads(records);
  for (std::size_t i = 0; i < count; ++i) {
    directory_.PrefetchEntry(i + TopicDirectory::kEntriesAhead);
    if (i > 0) WriteBytes(rtf::kPageBreak);
    TopicEntry& entry = directory_.at(i);
    WriteTopic(ctx, entry.Number, entry.Name, *entry.Body);
    // The running count as a progress line, in one piece.
    char progress[24];
    char* end = std::to_chars(progress, progress + sizeof progress - 1, i).ptr;
    *end++ = '\r';
    console.Write(std::string_view(progress, static_cast<std::size_t>(end - progress)));
  }
}

void WriteTopic(WriterContext& ctx, std::uint16_t number, const Text255& name, TopicBody& body) {
  // A swapped-out body is rendered straight from its record in the store; it stays swapped
  // out, as it would be again after the topic is written.
  const SwapStore::Stored text = body.Swapped ? ctx.swap.Read(body) : TextInMemory(body);
  RenderContext render{ctx.document.output(), ctx.directory, ctx.bold_words, ctx.resolver};
  RenderTopic(render, number, name, body, text);
  ctx.swap.SwapOut(body);
}

}  // namespace wrenbic
