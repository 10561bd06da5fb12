#include "html/site_writer.h"

#include <memory>

#include "platform/processor_count.h"

namespace wrenbic {

// One thread writes beside the one that renders, on three processors or more: on fewer the
// two would take turns on the same processors.
SiteWriter::SiteWriter(SiteFolder& site)
    : site_(site), pool_(UsableProcessors(SystemProcessorFacts()) > 2 ? 1 : 0), group_(pool_) {}

SiteWriter::~SiteWriter() = default;

void SiteWriter::Write(std::string path, std::string contents) {
  bytes_ += contents.size() + path.size();
  batch_.emplace_back(std::move(path), std::move(contents));
  if (bytes_ >= kBatchBytes) Flush();
}

void SiteWriter::Flush() {
  if (batch_.empty()) return;
  group_.Wait();  // one batch at a time; throws the failure of the one before
  auto batch = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
  batch->swap(batch_);
  bytes_ = 0;
  group_.Run([this, batch] {
    for (const auto& [path, contents] : *batch) site_.Write(path, contents);
  });
}

void SiteWriter::Finish() {
  Flush();
  group_.Wait();
}

}  // namespace wrenbic
