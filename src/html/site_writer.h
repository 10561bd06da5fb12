#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "html/site_folder.h"
#include "platform/task_group.h"
#include "platform/worker_pool.h"

namespace wrenbic {

// Writes the files of a site on a thread of its own, in batches, so that rendering goes on
// while the system creates the files: the run's time is about the larger of the two rather
// than their sum. One batch is written while the next is filled, so at most about two
// batches of pages are held. A failure of a write (RunStop) is thrown again in the thread
// that renders, at its next batch or at Finish. With no worker threads to spare (one or two
// processors) every batch is written where it is handed over.
class SiteWriter {
 public:
  static constexpr std::size_t kBatchBytes = 128 * 1024;

  explicit SiteWriter(SiteFolder& site);
  ~SiteWriter();  // waits for the batch being written; its failure is dropped
  SiteWriter(const SiteWriter&) = delete;
  SiteWriter& operator=(const SiteWriter&) = delete;

  void Write(std::string path, std::string contents);
  // Writes what is left and waits for it.
  void Finish();

 private:
  void Flush();

  SiteFolder& site_;
  WorkerPool pool_;
  TaskGroup group_;
  std::vector<std::pair<std::string, std::string>> batch_;
  std::size_t bytes_ = 0;
};

}  // namespace wrenbic
