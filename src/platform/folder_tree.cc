#include "platform/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wrenbic {

namespace {

// Must run before any other call that could change errno; returns false so that a caller can fail
// in one expression.
bool Failed(int* error) {
  *error = errno;
  return false;
}

bool Fail(int* error, int code) {
  *error = code;
  return false;
}

// The process's umask, read without changing it where the system tells it.
mode_t Umask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Removes everything in the folder open as `fd`, and closes it. Every entry is removed by
// its name in the folder: a link is removed itself, and a folder is opened without following
// a link, so nothing outside the tree is touched, whatever is renamed in it meanwhile.
bool RemoveContents(int fd, int* error) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int code = errno;
    ::close(fd);
    return Fail(error, code);
  }
  bool ok = true;
  // Some file systems skip entries of a folder that changes while it is read: passes until
  // one finds nothing left to remove, or removes nothing.
  for (bool again = true; again;) {
    again = false;
    bool removed = false;
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      again = true;
      if (::unlinkat(::dirfd(dir), name, 0) == 0 || errno == ENOENT) {
        removed = true;
        continue;
      }
      if (errno != EISDIR && errno != EPERM) {
        ok = Failed(error);
        continue;
      }
      const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        ok = Failed(error);
        continue;
      }
      if (!RemoveContents(sub, error)) ok = false;
      if (::unlinkat(::dirfd(dir), name, AT_REMOVEDIR) == 0 || errno == ENOENT) {
        removed = true;
      } else {
        ok = Failed(error);
      }
    }
    if (!removed) break;
  }
  ::closedir(dir);
  return ok;
}

class DiskHold : public FolderHold {
 public:
  DiskHold(std::string path, int fd) : FolderHold(std::move(path)), fd_(fd) {}
  ~DiskHold() override { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Removes the tree of a held folder, open as `fd`, through the folder itself, then its name.
void RemoveHeld(int fd, const std::string& path) {
  int error = 0;
  const int copy = ::dup(fd);
  if (copy < 0 || !RemoveContents(copy, &error)) return;
  ::rmdir(path.c_str());
}

}  // namespace

bool DiskFolderTree::ReadFile(const std::string& path, const ReadBounds& bounds,
                              std::string* contents, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failed(error);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  const bool regular = S_ISREG(st.st_mode);
  contents->clear();
  // One read for the size the file has now, then on until its end, should it have grown.
  std::size_t size = 0;
  contents->resize(regular && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
  bool checked = !bounds.check;
  bool ended = false;
  int code = 0;
  while (code == 0) {
    if (!checked && (size >= bounds.start || ended)) {
      checked = true;
      if (!bounds.check(std::string_view(contents->data(), std::min(size, bounds.start)))) {
        code = ECANCELED;
        break;
      }
    }
    if (ended) break;
    if (!regular && size > bounds.cap) {
      code = EFBIG;
      break;
    }
    if (size == contents->size()) {
      std::size_t grown = 2 * size;
      if (!regular && bounds.cap < grown) grown = std::max(bounds.cap + 1, size + 1);
      contents->resize(grown);
    }
    std::size_t want = contents->size() - size;
    if (!checked) want = std::min(want, bounds.start - size);
    const ssize_t got = ::read(fd, contents->data() + size, want);
    if (got < 0) {
      if (errno != EINTR) code = errno;
      continue;
    }
    if (got == 0) ended = true;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (code != 0) {
    contents->clear();
    return Fail(error, code);
  }
  contents->resize(size);
  return true;
}

bool DiskFolderTree::WriteFile(const std::string& path, std::string_view contents, int* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failed(error);
  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    const ssize_t put = ::write(fd, data, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      ::close(fd);
      return false;
    }
    data += put;
    left -= static_cast<std::size_t>(put);
  }
  // A file system may report a failed write only when the file is closed.
  if (::close(fd) != 0) return Failed(error);
  return true;
}

bool DiskFolderTree::MakeFolder(const std::string& path, int* error) {
  return ::mkdir(path.c_str(), 0777) == 0 || Failed(error);
}

bool DiskFolderTree::MakePrivateFolder(const std::string& prefix, std::string* path, int* error) {
  std::string name = prefix + "XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return Failed(error);
  *path = std::move(name);
  return true;
}

bool DiskFolderTree::SetUsualMode(const std::string& path, int* error) {
  return ::chmod(path.c_str(), 0777 & ~Umask()) == 0 || Failed(error);
}

FolderTree::Kind DiskFolderTree::KindOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Kind::kMissing;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  if (S_ISDIR(st.st_mode)) return Kind::kFolder;
  if (S_ISLNK(st.st_mode)) return Kind::kLink;
  return Kind::kOther;
}

std::string DiskFolderTree::LinkTarget(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
  target.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return target;
}

bool DiskFolderTree::IsMountPoint(const std::string& path) {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
#endif
  // Older systems: a mount point lies on another device than its parent, or is the root.
  struct stat here, parent;
  if (::lstat(path.c_str(), &here) != 0 || !S_ISDIR(here.st_mode) ||
      ::stat((path + "/..").c_str(), &parent) != 0) {
    return false;
  }
  return here.st_dev != parent.st_dev || here.st_ino == parent.st_ino;
}

bool DiskFolderTree::IsEmptyFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

bool DiskFolderTree::IsOwn(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

bool DiskFolderTree::List(const std::string& folder, std::vector<std::string>* names, int* error) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return Failed(error);
  names->clear();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  ::closedir(dir);
  return true;
}

bool DiskFolderTree::Rename(const std::string& from, const std::string& to, int* error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return Failed(error);
  // A file system that cannot refuse to replace: the check and the rename are two steps.
  if (KindOf(to) != Kind::kMissing) return Fail(error, EEXIST);
  return ::rename(from.c_str(), to.c_str()) == 0 || Failed(error);
}

// There is no fallback in steps: callers get the error and both entries stay as they were.
bool DiskFolderTree::Exchange(const std::string& a, const std::string& b, int* error) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ||
         Failed(error);
}

bool DiskFolderTree::RemoveFile(const std::string& path, int* error) {
  return ::unlink(path.c_str()) == 0 || Failed(error);
}

bool DiskFolderTree::RemoveTree(const std::string& path, int* error) {
  if (KindOf(path) != Kind::kFolder) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT || Failed(error);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || Failed(error);
  if (!RemoveContents(fd, error)) return false;
  return ::rmdir(path.c_str()) == 0 || errno == ENOENT || Failed(error);
}

std::unique_ptr<FolderHold> DiskFolderTree::Hold(const std::string& path, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DiskHold>(path, fd);
}

void DiskFolderTree::RemoveDetached(std::vector<std::unique_ptr<FolderHold>> trees) {
  if (trees.empty()) return;
  // Two forks: the grandchild does the work and is nobody's child to wait for once its
  // parent, which ends at once, is reaped here.
  const pid_t child = ::fork();
  if (child < 0) {
    for (const auto& tree : trees) {
      RemoveHeld(static_cast<const DiskHold&>(*tree).fd(), tree->path());
    }
    return;
  }
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return;  // the holds are closed here; the grandchild keeps them
  }
  if (::fork() != 0) ::_exit(0);
  ::setsid();
  // The holds, on descriptors above the standard ones (a hold may have been given one of
  // those, had it been closed). The copies keep the locks.
  std::vector<std::pair<int, std::string>> doomed;
  for (const auto& tree : trees) {
    const int fd = ::fcntl(static_cast<const DiskHold&>(*tree).fd(), F_DUPFD, 3);
    if (fd >= 0) doomed.emplace_back(fd, tree->path());
  }
  std::sort(doomed.begin(), doomed.end());
  // Nothing that waits for this process's output or its standard descriptors waits for the
  // removal: they go to /dev/null, and every other descriptor but the holds is closed.
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
  }
  unsigned from = 3;
  for (const auto& [fd, path] : doomed) {
    if (static_cast<unsigned>(fd) > from) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
    from = static_cast<unsigned>(fd) + 1;
  }
  ::close_range(from, ~0u, 0);
  static_cast<void>(::nice(10));
  for (const auto& [fd, path] : doomed) RemoveHeld(fd, path);
  ::_exit(0);
}

long DiskFolderTree::ProcessId() { return ::getpid(); }

bool DiskFolderTree::ProcessRuns(long id) {
  // 0 and negative ids name groups of processes; taken as running, so nothing is removed.
  if (id <= 0) return true;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace wrenbic
