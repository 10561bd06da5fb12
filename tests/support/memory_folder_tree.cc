#include "support/memory_folder_tree.h"

#include <cerrno>

namespace wrenbic {

namespace {

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool Below(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

bool Fail(int* error, int code) {
  *error = code;
  return false;
}

// The path of an entry of a set of paths, or of a map by path.
const std::string& PathOf(const std::string& path) { return path; }
const std::string& PathOf(const std::pair<const std::string, std::string>& entry) {
  return entry.first;
}
std::string& PathOf(std::set<std::string>::node_type& node) { return node.value(); }
std::string& PathOf(std::map<std::string, std::string>::node_type& node) { return node.key(); }

// Gives the entries at `from` and below it the same paths under `to`.
template <typename Paths>
void MoveBelow(Paths& paths, const std::string& from, const std::string& to) {
  Paths moved;
  for (auto it = paths.begin(); it != paths.end();) {
    const std::string& path = PathOf(*it);
    if (path != from && !Below(path, from)) {
      ++it;
      continue;
    }
    auto node = paths.extract(it++);
    PathOf(node) = to + PathOf(node).substr(from.size());
    moved.insert(std::move(node));
  }
  paths.merge(moved);
}

}  // namespace

bool MemoryFolderTree::CanMake(const std::string& path, int* error) const {
  const std::string parent = Parent(path);
  if (!parent.empty() && folders.count(parent) == 0) {
    return Fail(error, files.count(parent) ? ENOTDIR : ENOENT);
  }
  if (read_only.count(parent)) return Fail(error, EACCES);
  return true;
}

bool MemoryFolderTree::ReadFile(const std::string& path, const ReadBounds& bounds,
                                std::string* contents, int* error) {
  if (folders.count(path)) return Fail(error, EISDIR);
  const auto it = files.find(path);
  if (it == files.end()) return Fail(error, ENOENT);
  const std::string_view start = std::string_view(it->second).substr(0, bounds.start);
  if (bounds.check && !bounds.check(start)) return Fail(error, ECANCELED);
  *contents = it->second;
  return true;
}

bool MemoryFolderTree::WriteFile(const std::string& path, std::string_view contents, int* error) {
  if (KindOf(path) != Kind::kMissing) return Fail(error, EEXIST);
  if (!CanMake(path, error)) return false;
  std::string& file = files[path];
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

bool MemoryFolderTree::MakePrivateFolder(const std::string& prefix, std::string* path, int* error) {
  while (true) {
    std::string name = prefix + std::to_string(100000 + unique_++);
    if (KindOf(name) != Kind::kMissing) continue;
    if (!MakeFolder(name, error)) return false;
    private_folders.insert(name);
    *path = name;
    return true;
  }
}

bool MemoryFolderTree::SetUsualMode(const std::string& path, int* error) {
  if (folders.count(path) == 0) return Fail(error, ENOENT);
  private_folders.erase(path);
  return true;
}

FolderTree::Kind MemoryFolderTree::KindOf(const std::string& path) {
  if (folders.count(path)) return Kind::kFolder;
  if (files.count(path)) return Kind::kFile;
  if (links.count(path)) return Kind::kLink;
  return Kind::kMissing;
}

std::string MemoryFolderTree::LinkTarget(const std::string& path) {
  const auto it = links.find(path);
  return it == links.end() ? "" : it->second;
}

bool MemoryFolderTree::List(const std::string& folder, std::vector<std::string>* names,
                            int* error) {
  if (!folder.empty() && folders.count(folder) == 0) return Fail(error, ENOENT);
  names->clear();
  const auto add = [&](const std::string& path) {
    if (Parent(path) == folder)
      names->push_back(folder.empty() ? path : path.substr(folder.size() + 1));
  };
  for (const auto& [path, contents] : files) add(path);
  for (const std::string& path : folders) add(path);
  for (const auto& [path, target] : links) add(path);
  return true;
}

bool MemoryFolderTree::IsEmptyFolder(const std::string& path) {
  if (folders.count(path) == 0) return false;
  for (const auto& [file, contents] : files) {
    if (Below(file, path)) return false;
  }
  for (const std::string& folder : folders) {
    if (Below(folder, path)) return false;
  }
  for (const auto& [link, target] : links) {
    if (Below(link, path)) return false;
  }
  return true;
}

void MemoryFolderTree::BeforeMove() {
  if (!before_move) return;
  const std::function<void()> move = std::move(before_move);
  before_move = nullptr;
  move();
}

bool MemoryFolderTree::Rename(const std::string& from, const std::string& to, int* error) {
  BeforeMove();
  if (KindOf(from) == Kind::kMissing) return Fail(error, ENOENT);
  if (KindOf(to) != Kind::kMissing) return Fail(error, EEXIST);
  if (read_only.count(Parent(from))) return Fail(error, EACCES);
  if (!CanMake(to, error)) return false;
  MoveBelow(files, from, to);
  MoveBelow(folders, from, to);
  MoveBelow(links, from, to);
  MoveBelow(private_folders, from, to);
  MoveBelow(mount_points, from, to);
  MoveBelow(foreign, from, to);
  return true;
}

bool MemoryFolderTree::Exchange(const std::string& a, const std::string& b, int* error) {
  BeforeMove();
  if (exchange_error != 0) return Fail(error, exchange_error);
  if (KindOf(a) == Kind::kMissing || KindOf(b) == Kind::kMissing) return Fail(error, ENOENT);
  if (mount_points.count(a) || mount_points.count(b)) return Fail(error, EBUSY);
  const std::string parked = a + "\x01parked";
  int ignored = 0;
  return Rename(a, parked, &ignored) && Rename(b, a, &ignored) && Rename(parked, b, &ignored);
}

bool MemoryFolderTree::RemoveFile(const std::string& path, int* error) {
  if (links.erase(path)) return true;
  if (files.erase(path) == 0) return Fail(error, folders.count(path) ? EISDIR : ENOENT);
  return true;
}

bool MemoryFolderTree::RemoveTree(const std::string& path, int* error) {
  static_cast<void>(error);
  std::erase_if(files, [&](const auto& f) { return f.first == path || Below(f.first, path); });
  std::erase_if(folders, [&](const std::string& f) { return f == path || Below(f, path); });
  std::erase_if(links, [&](const auto& l) { return l.first == path || Below(l.first, path); });
  std::erase_if(private_folders, [&](const std::string& f) { return f == path || Below(f, path); });
  return true;
}

namespace {

// A memory folder's hold: a name in the tree's set of held folders while it lives.
class MemoryHold : public FolderHold {
 public:
  MemoryHold(std::string path, std::set<std::string>& held)
      : FolderHold(std::move(path)), held_(held) {
    held_.insert(this->path());
  }
  ~MemoryHold() override { held_.erase(path()); }

 private:
  std::set<std::string>& held_;
};

}  // namespace

std::unique_ptr<FolderHold> MemoryFolderTree::Hold(const std::string& path, int* error) {
  if (folders.count(path) == 0) {
    *error = links.count(path) ? ELOOP : files.count(path) ? ENOTDIR : ENOENT;
    return nullptr;
  }
  if (held.count(path)) {
    *error = EWOULDBLOCK;
    return nullptr;
  }
  return std::make_unique<MemoryHold>(path, held);
}

void MemoryFolderTree::RemoveDetached(std::vector<std::unique_ptr<FolderHold>> trees) {
  int ignored = 0;
  for (const auto& tree : trees) RemoveTree(tree->path(), &ignored);
}

std::map<std::string, std::string> MemoryFolderTree::FilesBelow(const std::string& folder) const {
  std::map<std::string, std::string> out;
  for (const auto& [path, contents] : files) {
    if (Below(path, folder)) out[path.substr(folder.size() + 1)] = contents;
  }
  return out;
}

}  // namespace wrenbic
