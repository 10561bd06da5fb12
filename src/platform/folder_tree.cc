/*
 * Does file and folder work on the real disk through POSIX calls, with the standard library used
 * only to delete whole trees. The object keeps no state, so each call stands alone and takes its
 * paths as given. Failures carry errno out through Failed, while loops restart a read or write
 * that a signal interrupted. The calls that make or rename something let the system detect a name
 * already taken; only Rename's fallback looks first.
 */
#include "platform/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace wrenbic {

namespace {

// Must run before any other call that could change errno; returns false so that a caller can fail
// in one expression.
bool Failed(int* error) {
  *error = errno;
  return false;
}

}  // namespace

bool DiskFolderTree::ReadFile(const std::string& path, std::string* contents, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failed(error);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  contents->clear();
  // One read for the size the file has now, then on until its end, should it have grown.
  std::size_t size = 0;
  // The extra byte lets the end be seen without growing: a 10-byte file gets 11 bytes, the first
  // read takes 10 and the second returns 0. A size of 0 may be unknown rather than empty, so
  // reading starts with 65536.
  contents->resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
  while (true) {
    // A full buffer must grow first, since a read of zero bytes returns 0 and would pass for the
    // end of the file.
    if (size == contents->size()) contents->resize(2 * size);
    const ssize_t got = ::read(fd, contents->data() + size, contents->size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  contents->resize(size);
  ::close(fd);
  return true;
}

// An existing file is emptied on opening, so a failure later on leaves it cut short. A write may
// take fewer bytes than asked; the loop goes on behind them.
bool DiskFolderTree::WriteFile(const std::string& path, std::string_view contents, int* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

// mkdir rather than mkdtemp: the folder gets the permissions the user's umask gives, as the
// folder it later replaces would have had.
bool DiskFolderTree::MakeUniqueFolder(const std::string& prefix, std::string* path, int* error) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The process id keeps two processes that start at the same instant from trying the same names.
  unsigned long seed =
      static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 16);
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ul + 1442695040888963407ul;
      // The low bits of such a generator repeat after short cycles, so the index comes from the
      // high ones; 36 is the 26 letters plus 10 digits.
      name += kDigits[(seed >> 33) % 36];
    }
    if (::mkdir(name.c_str(), 0777) == 0) {
      *path = name;
      return true;
    }
    // Only a taken name is worth another attempt; seed runs on, so the next name differs.
    if (errno != EEXIST) return Failed(error);
  }
  *error = EEXIST;
  return false;
}

// lstat does not follow links, so even a dangling link is kOther. Whatever makes lstat fail gives
// kMissing.
FolderTree::Kind DiskFolderTree::KindOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Kind::kMissing;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  if (S_ISDIR(st.st_mode)) return Kind::kFolder;
  return Kind::kOther;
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

bool DiskFolderTree::Rename(const std::string& from, const std::string& to, int* error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // These two errors can mean that the flag is not supported; others are final.
  if (errno != EINVAL && errno != ENOSYS) return Failed(error);
  // A file system that cannot refuse to replace: the check and the rename are two steps.
  if (KindOf(to) != Kind::kMissing) {
    *error = EEXIST;
    return false;
  }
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

// A failure midway can leave part of the tree already removed.
bool DiskFolderTree::RemoveTree(const std::string& path, int* error) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) {
    *error = ec.value();
    return false;
  }
  return true;
}

}  // namespace wrenbic
