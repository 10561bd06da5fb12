#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_tree.h"

namespace wrenbic {

// A tree held in memory, for tests: files are byte strings under their paths as given
// ("out/topics/1.html"); a file or folder needs its parent folder, except at the top.
class MemoryFolderTree : public FolderTree {
 public:
  using FolderTree::ReadFile;
  bool ReadFile(const std::string& path, const ReadBounds& bounds, std::string* contents,
                int* error) override;
  bool WriteFile(const std::string& path, std::string_view contents, int* error) override;
  bool MakeFolder(const std::string& path, int* error) override;
  bool MakePrivateFolder(const std::string& prefix, std::string* path, int* error) override;
  bool SetUsualMode(const std::string& path, int* error) override;
  Kind KindOf(const std::string& path) override;
  std::string LinkTarget(const std::string& path) override;
  bool IsMountPoint(const std::string& path) override { return mount_points.count(path) > 0; }
  bool IsEmptyFolder(const std::string& path) override;
  bool IsOwn(const std::string& path) override { return foreign.count(path) == 0; }
  bool List(const std::string& folder, std::vector<std::string>* names, int* error) override;
  bool Rename(const std::string& from, const std::string& to, int* error) override;
  bool Exchange(const std::string& a, const std::string& b, int* error) override;
  bool RemoveFile(const std::string& path, int* error) override;
  bool RemoveTree(const std::string& path, int* error) override;
  std::unique_ptr<FolderHold> Hold(const std::string& path, int* error) override;
  void RemoveDetached(std::vector<std::unique_ptr<FolderHold>> trees) override;
  long ProcessId() override { return process_id; }
  bool ProcessRuns(long id) override { return id == process_id || live_processes.count(id) > 0; }

  // The paths of the files below a folder, relative to it, with their contents.
  std::map<std::string, std::string> FilesBelow(const std::string& folder) const;

  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::map<std::string, std::string> links;  // path -> where it leads
  std::set<std::string> private_folders;     // made by MakePrivateFolder, not opened up since
  std::set<std::string> mount_points;
  std::set<std::string> foreign;  // entries of another user
  std::set<std::string> held;     // folders held, by this process or any other
  long process_id = 4242;
  std::set<long> live_processes;  // other processes that run
  // Faults to give: writes fail with ENOSPC once the files written hold this many bytes in
  // all; nothing can be made in these folders (EACCES); Exchange fails with this error.
  std::size_t full_after = static_cast<std::size_t>(-1);
  std::set<std::string> read_only;
  int exchange_error = 0;
  std::size_t written = 0;  // bytes written so far
  // Called at the start of every Exchange and Rename, once: another process's move.
  std::function<void()> before_move;

 private:
  bool CanMake(const std::string& path, int* error) const;
  void BeforeMove();
  std::size_t unique_ = 0;
};

}  // namespace wrenbic
