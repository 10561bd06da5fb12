#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic {

// Limits on reading a file whole. `check` sees the first `start` bytes (fewer when the file
// is shorter) before any more is read; when it returns false the read stops there, and
// ReadFile fails with ECANCELED. A file that is not a regular file (a pipe, a device) has no
// size to go by: it is read up to `cap` bytes and fails with EFBIG when it gives more.
struct ReadBounds {
  std::size_t start = 0;
  std::function<bool(std::string_view)> check;
  std::size_t cap = static_cast<std::size_t>(-1);
};

// A folder taken by this process: while the hold lives, no other process can take the same
// folder, so a run that finds a folder of its own kind that nobody holds knows that the run
// that made it has ended. Disk folders are held with a lock on the folder itself, which the
// system drops when the process ends, however it ends.
class FolderHold {
 public:
  explicit FolderHold(std::string path) : path_(std::move(path)) {}
  virtual ~FolderHold() = default;
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Files and folders by path, for a program that writes a whole tree of files. A path is
// relative to the process's current folder or absolute; "/" separates its parts. Every call
// that fails returns false and sets *error to the system's error number (ENOENT, EACCES,
// ENOSPC, ...).
class FolderTree {
 public:
  enum class Kind { kMissing, kFile, kFolder, kLink, kOther };

  virtual ~FolderTree() = default;
  // The whole file, within the bounds.
  virtual bool ReadFile(const std::string& path, const ReadBounds& bounds, std::string* contents,
                        int* error) = 0;
  bool ReadFile(const std::string& path, std::string* contents, int* error) {
    return ReadFile(path, ReadBounds{}, contents, error);
  }
  // Creates a new file with these bytes. It never opens what is there already, nor follows a
  // link: EEXIST when the name is taken.
  virtual bool WriteFile(const std::string& path, std::string_view contents, int* error) = 0;
  // Makes a folder; EEXIST when something of that name exists.
  virtual bool MakeFolder(const std::string& path, int* error) = 0;
  // Makes a new, empty folder that only this user may enter, whose path is `prefix` followed
  // by six characters, and gives that path.
  virtual bool MakePrivateFolder(const std::string& prefix, std::string* path, int* error) = 0;
  // Gives a folder the permissions a folder made now by MakeFolder would have (those the
  // umask leaves).
  virtual bool SetUsualMode(const std::string& path, int* error) = 0;
  // What the path names itself (a link is kLink, wherever it leads); kMissing when nothing.
  virtual Kind KindOf(const std::string& path) = 0;
  // Where a link leads, as it is written; empty when the path is no link.
  virtual std::string LinkTarget(const std::string& path) = 0;
  // Whether the path is a folder on which another file system is mounted.
  virtual bool IsMountPoint(const std::string& path) = 0;
  // Whether the path is a folder with nothing in it.
  virtual bool IsEmptyFolder(const std::string& path) = 0;
  // Whether the entry belongs to the user this process runs as.
  virtual bool IsOwn(const std::string& path) = 0;
  // Whether the folder holds an entry of that name.
  bool Holds(const std::string& folder, std::string_view name) {
    return KindOf(folder + "/" + std::string(name)) != Kind::kMissing;
  }
  // The names in a folder ("" for the current one), without "." and "..", in no set order.
  virtual bool List(const std::string& folder, std::vector<std::string>* names, int* error) = 0;
  // Renames `from` to `to`, which must not exist.
  virtual bool Rename(const std::string& from, const std::string& to, int* error) = 0;
  // Swaps two existing entries in one step: each takes the other's name. EINVAL or ENOSYS
  // where the file system cannot.
  virtual bool Exchange(const std::string& a, const std::string& b, int* error) = 0;
  virtual bool RemoveFile(const std::string& path, int* error) = 0;
  // Removes a folder with everything in it (or a file). Links in it are removed, never
  // followed. Nothing there is no error.
  virtual bool RemoveTree(const std::string& path, int* error) = 0;

  // Takes the hold on a folder (not a link); nullptr with EWOULDBLOCK when another process
  // has it.
  virtual std::unique_ptr<FolderHold> Hold(const std::string& path, int* error) = 0;
  // Removes held folders with everything in them, in a process of their own that goes on
  // after this one ends and keeps the holds until it is done, so that this process need not
  // wait for it. Nothing is reported: a tree left behind is still there, held by nobody.
  virtual void RemoveDetached(std::vector<std::unique_ptr<FolderHold>> trees) = 0;

  // This process's id, and whether a process of that id runs.
  virtual long ProcessId() = 0;
  virtual bool ProcessRuns(long id) = 0;
};

// The real file system.
class DiskFolderTree : public FolderTree {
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
  bool IsMountPoint(const std::string& path) override;
  bool IsEmptyFolder(const std::string& path) override;
  bool IsOwn(const std::string& path) override;
  bool List(const std::string& folder, std::vector<std::string>* names, int* error) override;
  bool Rename(const std::string& from, const std::string& to, int* error) override;
  bool Exchange(const std::string& a, const std::string& b, int* error) override;
  bool RemoveFile(const std::string& path, int* error) override;
  bool RemoveTree(const std::string& path, int* error) override;
  std::unique_ptr<FolderHold> Hold(const std::string& path, int* error) override;
  void RemoveDetached(std::vector<std::unique_ptr<FolderHold>> trees) override;
  long ProcessId() override;
  bool ProcessRuns(long id) override;
};

}  // namespace wrenbic
