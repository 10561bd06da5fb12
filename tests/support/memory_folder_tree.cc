/*
 * Models a folder tree as a map of files and a set of folders, both keyed by full path. Nesting
 * exists only in the text of the paths, so work on a whole folder goes through all entries and
 * compares prefixes. Making, writing and renaming share CanMake for the checks on the parent
 * folder.
 */
#include "support/memory_folder_tree.h"

#include <cerrno>

namespace wrenbic {

namespace {

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool Below(const std::string& path, const std::string& folder) {
  // The slash test keeps "out2/a" from counting as below "out", and a folder is not below itself.
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

bool Fail(int* error, int code) {
  *error = code;
  return false;
}

}  // namespace

bool MemoryFolderTree::CanMake(const std::string& path, int* error) const {
  const std::string parent = Parent(path);
  if (!parent.empty() && folders.count(parent) == 0) {
    // A parent that is a file gives ENOTDIR, one that does not exist gives ENOENT.
    return Fail(error, files.count(parent) ? ENOTDIR : ENOENT);
  }
  if (read_only.count(parent)) return Fail(error, EACCES);
  return true;
}

bool MemoryFolderTree::ReadFile(const std::string& path, std::string* contents, int* error) {
  if (folders.count(path)) return Fail(error, EISDIR);
  const auto it = files.find(path);
  if (it == files.end()) return Fail(error, ENOENT);
  *contents = it->second;
  return true;
}

bool MemoryFolderTree::WriteFile(const std::string& path, std::string_view contents, int* error) {
  if (folders.count(path)) return Fail(error, EISDIR);
  // This applies to overwriting too, so an existing file in a read-only folder can't be changed.
  if (!CanMake(path, error)) return false;
  std::string& file = files[path];
  file.clear();
  // `written` only grows, so overwriting or removing files frees no room. With full_after 10 and 8
  // written, 5 more bytes store 2 and fail.
  if (written + contents.size() > full_after) {
    // What fits is written, as on a disk that fills up.
    const std::size_t room = full_after > written ? full_after - written : 0;
    file.assign(contents.substr(0, room));
    written += room;
    return Fail(error, ENOSPC);
  }
  file.assign(contents);
  written += contents.size();
  return true;
}

bool MemoryFolderTree::MakeFolder(const std::string& path, int* error) {
  if (KindOf(path) != Kind::kMissing) return Fail(error, EEXIST);
  if (!CanMake(path, error)) return false;
  folders.insert(path);
  return true;
}

bool MemoryFolderTree::MakeUniqueFolder(const std::string& prefix, std::string* path, int* error) {
  while (true) {
    // The counter moves on at each try, so names start at prefix + "100000" and a number is not
    // used twice, even after its folder is removed.
    std::string name = prefix + std::to_string(100000 + unique_++);
    if (KindOf(name) != Kind::kMissing) continue;
    // Any failure here ends the search, since a missing or read-only parent would refuse every
    // other number as well.
    if (!MakeFolder(name, error)) return false;
    *path = name;
    return true;
  }
}

FolderTree::Kind MemoryFolderTree::KindOf(const std::string& path) {
  if (folders.count(path)) return Kind::kFolder;
  if (files.count(path)) return Kind::kFile;
  return Kind::kMissing;
}

bool MemoryFolderTree::IsEmptyFolder(const std::string& path) {
  if (folders.count(path) == 0) return false;
  for (const auto& [file, contents] : files) {
    if (Below(file, path)) return false;
  }
  for (const std::string& folder : folders) {
    if (Below(folder, path)) return false;
  }
  return true;
}

bool MemoryFolderTree::Rename(const std::string& from, const std::string& to, int* error) {
  if (KindOf(from) == Kind::kMissing) return Fail(error, ENOENT);
  if (KindOf(to) != Kind::kMissing) return Fail(error, EEXIST);
  if (read_only.count(Parent(from))) return Fail(error, EACCES);
  if (!CanMake(to, error)) return false;
  // Moved entries wait here until the walk is over, so the loops meet only the old paths.
  std::map<std::string, std::string> moved_files;
  std::set<std::string> moved_folders;
  for (auto it = files.begin(); it != files.end();) {
    if (it->first == from || Below(it->first, from)) {
      // The rest of the path is kept: moving "out" to "new" turns "out/a.html" into "new/a.html",
      // and for `from` itself the rest is empty.
      moved_files[to + it->first.substr(from.size())] = std::move(it->second);
      it = files.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = folders.begin(); it != folders.end();) {
    if (*it == from || Below(*it, from)) {
      moved_folders.insert(to + it->substr(from.size()));
      it = folders.erase(it);
    } else {
      ++it;
    }
  }
  files.merge(moved_files);
  folders.merge(moved_folders);
  return true;
}

bool MemoryFolderTree::Exchange(const std::string& a, const std::string& b, int* error) {
  if (exchange_error != 0) return Fail(error, exchange_error);
  if (KindOf(a) == Kind::kMissing || KindOf(b) == Kind::kMissing) return Fail(error, ENOENT);
  // Rename refuses a target that exists, so `a` must step aside before `b` can take its place. The
  // parked name has the same parent folder as `a`.
  const std::string parked = a + "\x01parked";
  int ignored = 0;
  return Rename(a, parked, &ignored) && Rename(b, a, &ignored) && Rename(parked, b, &ignored);
}

bool MemoryFolderTree::RemoveFile(const std::string& path, int* error) {
  if (files.erase(path) == 0) return Fail(error, folders.count(path) ? EISDIR : ENOENT);
  return true;
}

bool MemoryFolderTree::RemoveTree(const std::string& path, int* error) {
  static_cast<void>(error);
  // Takes the path itself as well as all below it, so it also removes a single file, and a missing
  // path counts as success.
  std::erase_if(files, [&](const auto& f) { return f.first == path || Below(f.first, path); });
  std::erase_if(folders, [&](const std::string& f) { return f == path || Below(f, path); });
  return true;
}

std::map<std::string, std::string> MemoryFolderTree::FilesBelow(const std::string& folder) const {
  std::map<std::string, std::string> out;
  for (const auto& [path, contents] : files) {
    // The added 1 skips the slash: below "out", "out/topics/1.html" becomes "topics/1.html".
    if (Below(path, folder)) out[path.substr(folder.size() + 1)] = contents;
  }
  return out;
}

}  // namespace wrenbic
