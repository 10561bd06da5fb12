/*
 * Walks the plan one opened file per call. Next keeps its place in entry_ and part_ between calls,
 * so each call resumes just after the file handed out last.
 */
#include "source/file_plan.h"

#include <utility>

namespace wrenbic {

std::string PlanFiles::SkippedLine(const std::string& name) {
  return name + " is not a regular file - skipped";
}

std::unique_ptr<InputFile> PlanFiles::Open(const std::string& name) {
  int error = 0;
  std::unique_ptr<InputFile> opened = OpenInputAnyCase(files_, name, &error);
  if (opened == nullptr && notices_ != nullptr && IsNotRegularFile(error)) {
    notices_->Line(SkippedLine(name));
  }
  return opened;
}

std::optional<PlannedFile> PlanFiles::Next() {
  for (;;) {
    if (part_ != 0) {
      // "interrup.lst" -> "interrup.a", "interrup.b", ...
      const std::string file(plan_[entry_ - 1].file);
      // The plan's name needs a dot: without one, npos + 1 wraps to 0 and the name is the letter
      // alone.
      const std::string name = file.substr(0, file.find('.') + 1) + part_;
      // Moved on before the open, so the next call tries the following letter; after 'z' it is 0
      // and the plan goes on.
      part_ = part_ == 'z' ? 0 : static_cast<char>(part_ + 1);
      if (std::unique_ptr<InputFile> opened = Open(name)) {
        return PlannedFile{std::move(opened), name, Text255()};
      }
      part_ = 0;  // the parts end with the first one missing
      continue;
    }
    if (entry_ >= plan_.size()) return std::nullopt;
    const FilePlanEntry& entry = plan_[entry_++];
    const std::string name(entry.file);
    if (std::unique_ptr<InputFile> opened = Open(name)) {
      return PlannedFile{std::move(opened), name, Text255(entry.title)};
    }
    if (entry.may_come_in_parts) part_ = 'a';
  }
}

}  // namespace wrenbic
