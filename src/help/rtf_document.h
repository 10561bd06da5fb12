#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/rtf_syntax.h"
#include "help/rtf_writer.h"
#include "help/topic_directory.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace wrenbic {

// The output file "intwin.rtf" with the directory of every registered topic. The file is
// written through a buffer; its stream keeps an error state: after the first failure every
// further write is skipped, and the run reports the failure at its end.
class RtfDocument {
 public:
  // Opens in create mode: creates the file and writes the header.
  RtfDocument(FileSystem& fs, std::string name, std::size_t buffer_size);
  ~RtfDocument();

  void WriteBytes(std::string_view bytes);
  // The topic writer renders straight into the pending output: Room(n) gives the place for
  // at least n further bytes, and Wrote(end) takes the bytes from there up to `end`, which
  // writes the buffer out once it is full. In the error state the bytes are dropped then.
  char* Room(std::size_t n) {
    if (n > room_ - size_) MakeRoom(n);
    return bytes_.data() + size_;
  }
  void Wrote(const char* end) {
    size_ = static_cast<std::size_t>(end - bytes_.data());
    if (size_ >= buffer_size_) Flush();
  }
  TopicDirectory& directory() { return directory_; }

  // Numbers the topics, writes each as WriteTopic does with "\page" between them, writes
  // the closing brace, shows the running count on the console, discards the directory and
  // closes the file.
  void Close(Console& console, SwapStore& swap, const std::vector<Text255>& bold_words,
             LinkResolver& resolver);
  // Close abandons the directory (TopicDirectory::Abandon) instead of freeing it: the
  // process ends after the run.
  void AbandonDirectoryAtClose() { abandon_directory_ = true; }

  // Known for certain once the document is closed.
  bool failed() const { return failed_; }
  int error() const { return error_; }
  const std::string& name() const { return name_; }

 private:
  void Flush();
  void MakeRoom(std::size_t n);
  void Fail(int error);
  // Writes every topic, with "\page" between them.
  void WriteTopics(Console& console, SwapStore& swap, const std::vector<Text255>& bold_words,
                   LinkResolver& resolver);
  std::string name_;
  bool abandon_directory_ = false;
  std::unique_ptr<OutputFile> file_;
  std::size_t buffer_size_;
  // The pending bytes: size_ of them, in room_ bytes held. The room exceeds the buffer size
  // so that a rendered line never has to be split.
  std::string bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
  bool failed_ = false;
  int error_ = 0;
  TopicDirectory directory_;
};

}  // namespace wrenbic
