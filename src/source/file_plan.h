#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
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
// (OpenInputAnyCase). A name that holds no regular file (a folder, a named pipe, a device) is
// skipped as one that is missing, with SkippedLine(name) on `notices` where given.
class PlanFiles {
 public:
  PlanFiles(FileSystem& files, std::span<const FilePlanEntry> plan, Console* notices = nullptr)
      : files_(files), plan_(plan), notices_(notices) {}
  // The next file that opens; none after the last.
  std::optional<PlannedFile> Next();
  // "ports.lst is not a regular file - skipped"
  static std::string SkippedLine(const std::string& name);

 private:
  std::unique_ptr<InputFile> Open(const std::string& name);

  FileSystem& files_;
  std::span<const FilePlanEntry> plan_;
  Console* notices_;
  std::size_t entry_ = 0;  // the plan entry to try next
  char part_ = 0;          // the part of plan_[entry_ - 1] to try next; 0: none
};

}  // namespace wrenbic
