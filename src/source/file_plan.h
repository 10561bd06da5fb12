#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/text255.h"

namespace wrenbic {

// One input file of the file plan.
struct FilePlanEntry {
  std::string_view file;
  // Non-empty: the whole file is one topic of this title, and the index topic links to it.
  std::string_view title;
  // True for the main list, which may also come as its parts interrup.a ... interrup.z.
  bool may_come_in_parts;
};

// A list file of the plan, opened.
struct PlannedFile {
  std::unique_ptr<InputFile> file;
  std::string name;     // as the plan names it
  Text255 fixed_title;  // empty: the file is cut into topics at its separator lines
};

// Opens the files of a plan in its order, skipping those that do not open: a file the plan
// allows to come in parts and that does not open is read as its parts name.a, name.b, ...
// up to the first part that does not open. File names open in any letter case
// (OpenInputAnyCase).
class PlanFiles {
 public:
  PlanFiles(FileSystem& files, std::span<const FilePlanEntry> plan) : files_(files), plan_(plan) {}
  // The next file that opens; none after the last.
  std::optional<PlannedFile> Next();

 private:
  FileSystem& files_;
  std::span<const FilePlanEntry> plan_;
  std::size_t entry_ = 0;  // the plan entry to try next
  char part_ = 0;          // the part of plan_[entry_ - 1] to try next; 0: none
};

}  // namespace wrenbic
