#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/render_buffer.h"
#include "help/rtf_syntax.h"
#include "help/rtf_writer.h"
#include "help/topic_directory.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace wrenbic {

// The output file "intwin.rtf" with the directory of every registered topic. The file is
// written through a buffer; its stream keeps an error state: after the first failure every
// further write is skipped, and the run reports the failure at its end.
class RtfDocument : private RenderBuffer::Sink {
 public:
  // Opens in create mode: creates the file and writes the header.
  RtfDocument(FileSystem& fs, std::string name, std::size_t buffer_size);
  ~RtfDocument() override;

  void WriteBytes(std::string_view bytes);
  // The pending output, which the topic writer renders straight into; it goes to the file
  // whenever it holds the buffer size.
  RenderBuffer& output() { return pending_; }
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
  // Writes out the pending bytes; in the error state they are dropped.
  void Take(std::string_view bytes) override;
  void Flush() { pending_.Drain(); }
  void Fail(int error);
  // Writes every topic, with "\page" between them.
  void WriteTopics(Console& console, SwapStore& swap, const std::vector<Text255>& bold_words,
                   LinkResolver& resolver);
  std::string name_;
  bool abandon_directory_ = false;
  std::unique_ptr<OutputFile> file_;
  std::size_t buffer_size_;
  RenderBuffer pending_;
  bool failed_ = false;
  int error_ = 0;
  TopicDirectory directory_;
};

// What writing a topic into the document needs besides the topic.
struct WriterContext {
  RtfDocument& document;
  const TopicDirectory& directory;
  SwapStore& swap;
  const std::vector<Text255>& bold_words;
  LinkResolver& resolver;
};

// Writes one topic into the document: reads its lines from the store when it is swapped
// out, renders it, and swaps it out again. What was rendered before the run ended stays in
// the document.
void WriteTopic(WriterContext& ctx, std::uint16_t number, const Text255& name, TopicBody& body);

}  // namespace wrenbic
