#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/folder_tree.h"

namespace wrenbic {

// A tree held in memory, for tests: files are byte strings under their paths as given
// ("out/topics/1.html"); a file or folder needs its parent folder, except at the top.
class MemoryFolderTree : public FolderTree {
 public:
  bool ReadFile(const std::string& path, std::string* contents, int* error) override;
  bool WriteFile(const std::string& path, std::string_view contents, int* error) override;
  bool MakeFolder(const std::string& path, int* error) override;
  bool MakeUniqueFolder(const std::string& prefix, std::string* path, int* error) override;
  Kind KindOf(const std::string& path) override;
  bool IsEmptyFolder(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to, int* error) override;
  bool Exchange(const std::string& a, const std::string& b, int* error) override;
  bool RemoveFile(const std::string& path, int* error) override;
  bool RemoveTree(const std::string& path, int* error) override;

  // The paths of the files below a folder, relative to it, with their contents.
  std::map<std::string, std::string> FilesBelow(const std::string& folder) const;

  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  // Faults to give: writes fail with ENOSPC once the files written hold this many bytes in
  // all; nothing can be made in these folders (EACCES); Exchange fails with this error.
  std::size_t full_after = static_cast<std::size_t>(-1);
  std::set<std::string> read_only;
  int exchange_error = 0;
  std::size_t written = 0;  // bytes written so far

 private:
  bool CanMake(const std::string& path, int* error) const;
  std::size_t unique_ = 0;
};

}  // namespace wrenbic
