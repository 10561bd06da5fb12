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
#include "platform/ordered_writer.h"
#include "platform/task_group.h"
#include "platform/worker_pool.h"

namespace wrenbic {

// The output file "intwin.rtf" with the directory of every registered topic. The file is
// written through a buffer; its stream keeps an error state: after the first failure every
// further write is skipped, and the run reports the failure at its end.
class RtfDocument {
 public:
  // Opens in create mode: creates the file and writes the header. With a pool that has
  // threads, and a file system that allows it, the file is created on one of them while the
  // run goes on (emptying an old document takes a while); the first write waits for it, and
  // a failure counts as it would here.
  RtfDocument(FileSystem& fs, std::string name, std::size_t buffer_size,
              WorkerPool* opener = nullptr);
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

  // Numbers the topics, writes each as WriteTopic would with "\page" between them, writes
  // the closing brace, shows the running count on the console, discards the directory and
  // closes the file. The pool's threads render topics ahead of the writing; the document,
  // the console text and where the run stops on an error are the same for every number of
  // threads. With threads the file is closed by one of them (closing a large new file
  // takes the system a while) and WaitClosed takes the outcome.
  void Close(Console& console, SwapStore& swap, const std::vector<Text255>& bold_words,
             LinkResolver& resolver, WorkerPool& pool);
  // Close abandons the directory (TopicDirectory::Abandon) instead of freeing it: the
  // process ends after the run.
  void AbandonDirectoryAtClose() { abandon_directory_ = true; }

  // Waits until the file is closed, if a thread of the pool closes it; a failed close then
  // counts as one here.
  void WaitClosed();
  // Known for certain once the document is closed and WaitClosed has returned.
  bool failed() const { return failed_; }
  int error() const { return error_; }
  const std::string& name() const { return name_; }

 private:
  void Flush();
  void MakeRoom(std::size_t n);
  void Fail(int error);
  // Takes the file over once its creation on the pool is done.
  void AwaitOpen();
  // Writes every topic, with "\page" between them.
  void WriteTopics(Console& console, SwapStore& swap, const std::vector<Text255>& bold_words,
                   LinkResolver& resolver, WorkerPool& pool);
  std::string name_;
  bool abandon_directory_ = false;
  std::unique_ptr<OutputFile> file_;
  // While the file is created or closed on a thread of the pool: that job, and what it
  // gives.
  std::unique_ptr<TaskGroup> opening_;
  int open_error_ = 0;
  std::unique_ptr<TaskGroup> closing_;
  bool closed_ = false;
  int close_error_ = 0;
  bool threads_may_close_ = false;  // the file system allows it
  std::size_t buffer_size_;
  std::size_t normal_buffer_size_;
  // While Close writes the topics: what writes full buffers out on the pool's threads.
  struct BackgroundStop;
  OrderedWriter* background_ = nullptr;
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
