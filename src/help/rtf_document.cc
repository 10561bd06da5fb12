#include "help/rtf_document.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace wrenbic {

namespace {

// Longer file names are cut to this many characters.
constexpr std::size_t kMaxFileName = 79;

// Room held beyond the buffer size: a rendered line that starts just before the buffer is
// full still fits.
constexpr std::size_t kSlack = 8192;

constexpr std::string_view kHeader =
    "{\\rtf1\\pc \\deff1{\\fonttbl{\\f0\\froman Times New Roman;}\r\n"
    "{\\f1\\fmodern Courier New;}}\r\n"
    "{\\colortbl \\red255\\green0\\blue0;\\red0\\green0\\blue0;\r\n"
    "\\red0\\green0\\blue255;\\red255\\green255\\blue255;}\r\n"
    "\\plain\\fs18\\pard\\keep\r\n";
static_assert(kHeader.size() == 54 + 27 + 51 + 47 + 21 + 5 * 2);

}  // namespace

const std::string_view kDocumentHeader = kHeader;

RtfDocument::RtfDocument(FileSystem& fs, std::string name, std::size_t buffer_size)
    : name_(std::move(name)), buffer_size_(buffer_size == 0 ? 1 : buffer_size) {
  if (name_.size() > kMaxFileName) name_.resize(kMaxFileName);
  MakeRoom(buffer_size_ + kSlack);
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

void RtfDocument::WriteBytes(std::string_view bytes) {
  char* out = Room(bytes.size());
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
  if (!failed_ && file_ && size_ > 0) {
    int error = 0;
    if (!file_->Write(bytes_.get(), size_, &error)) Fail(error);
  }
  size_ = 0;
}

void RtfDocument::Close(Console& console, SwapStore& swap, const std::vector<Text255>& bold_words,
                        LinkResolver& resolver) {
  directory_.Renumber();
  console.Progress(std::string(54, ' '));
  WriterContext ctx{*this, directory_, swap, bold_words, resolver};
  const std::size_t count = directory_.count();
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) WriteBytes("\\page");
    TopicEntry& entry = directory_.at(i);
    if (!entry.Body) entry.Body = std::make_unique<TopicBody>();
    WriteTopic(ctx, entry.Number, entry.Name, *entry.Body);
    console.Progress(std::to_string(i));
  }
  WriteBytes("}");
  directory_.Clear();
  Flush();
  if (file_) {
    int error = 0;
    if (!file_->Close(&error)) Fail(error);
    file_.reset();
  }
}

}  // namespace wrenbic
