#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wrenbic {

// Files and folders by path, for a program that writes a whole tree of files. A path is
// relative to the process's current folder or absolute; "/" separates its parts. Every call
// that fails returns false and sets *error to the system's error number (ENOENT, EACCES,
// ENOSPC, ...).
class FolderTree {
 public:
  enum class Kind { kMissing, kFile, kFolder, kOther };

  virtual ~FolderTree() = default;
  // The whole file.
  virtual bool ReadFile(const std::string& path, std::string* contents, int* error) = 0;
  // Creates the file, or replaces an existing one, with these bytes.
  virtual bool WriteFile(const std::string& path, std::string_view contents, int* error) = 0;
  // Makes a folder; EEXIST when something of that name exists.
  virtual bool MakeFolder(const std::string& path, int* error) = 0;
  // Makes a new, empty folder whose path is `prefix` followed by six characters, and gives
  // that path.
  virtual bool MakeUniqueFolder(const std::string& prefix, std::string* path, int* error) = 0;
  // What the path names (a link is kOther); kMissing when nothing does.
  virtual Kind KindOf(const std::string& path) = 0;
  // Whether the path is a folder with nothing in it.
  virtual bool IsEmptyFolder(const std::string& path) = 0;
  // Whether the folder holds an entry of that name.
  bool Holds(const std::string& folder, std::string_view name) {
    return KindOf(folder + "/" + std::string(name)) != Kind::kMissing;
  }
  // Renames `from` to `to`, which must not exist.
  virtual bool Rename(const std::string& from, const std::string& to, int* error) = 0;
  // Swaps two existing entries in one step: each takes the other's name. EINVAL or ENOSYS
  // where the file system cannot.
  virtual bool Exchange(const std::string& a, const std::string& b, int* error) = 0;
  virtual bool RemoveFile(const std::string& path, int* error) = 0;
  // Removes a folder with everything in it (or a file). Nothing there is no error.
  virtual bool RemoveTree(const std::string& path, int* error) = 0;
};

// The real file system.
class DiskFolderTree : public FolderTree {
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
};

}  // namespace wrenbic
