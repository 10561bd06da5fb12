#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/signal_cleanup.h"

namespace wrenbic {

namespace {

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// read(2) that retries when a signal interrupts it.
std::ptrdiff_t ReadFd(int fd, char* buf, std::size_t n, int* error) {
  while (true) {
    ssize_t got = ::read(fd, buf, n);
    if (got >= 0) return got;
    if (errno != EINTR) {
      *error = errno;
      return -1;
    }
  }
}

// write(2) of all n bytes, across short writes and interruptions.
bool WriteFd(int fd, const char* data, std::size_t n, int* error) {
  while (n > 0) {
    ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

bool CloseFd(int* fd, int* error) {
  int old = *fd;
  *fd = -1;
  if (old < 0) {
    *error = EBADF;
    return false;
  }
  // After close(2) fails the descriptor is released all the same (EINTR included on Linux),
  // so it is never retried.
  if (::close(old) != 0) {
    *error = errno;
    return false;
  }
  return true;
}

// Owns one descriptor and closes it when dropped without a Close call.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool Close(int* error) { return CloseFd(&fd_, error); }

 private:
  int fd_;
};

class DiskInputFile : public InputFile {
 public:
  explicit DiskInputFile(int fd) : fd_(fd) {}
  DiskInputFile(const DiskInputFile&) = delete;
  DiskInputFile& operator=(const DiskInputFile&) = delete;
  ~DiskInputFile() override {
    if (map_ != nullptr) ::munmap(map_, map_size_);
  }
  std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
    read_from_ = true;
    return ReadFd(fd_.get(), buf, n, error);
  }
  bool Close(int* error) override { return fd_.Close(error); }
  // A regular file is mapped, as large as it is now: the pages it already has in the cache
  // are used where they are, instead of being copied out block by block. The mapping stays
  // when the descriptor is closed. A file that reports no size (as some system files do) is
  // read instead.
  bool Map(std::string_view* contents) override {
    if (map_ == nullptr) {
      struct stat st {};
      if (read_from_ || fd_.get() < 0 || ::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
          st.st_size <= 0) {
        return false;
      }
      const auto size = static_cast<std::size_t>(st.st_size);
      void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_.get(), 0);
      if (map == MAP_FAILED) return false;
      map_ = map;
      map_size_ = size;
    }
    *contents = std::string_view(static_cast<const char*>(map_), map_size_);
    return true;
  }
  // The whole pages among them leave the process's resident memory; the file's cache keeps
  // them, should they be read again.
  void DropMapped(std::size_t bytes) override {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t whole = std::min(bytes, map_size_) / page * page;
    if (map_ == nullptr || whole <= dropped_) return;
    ::madvise(static_cast<char*>(map_) + dropped_, whole - dropped_, MADV_DONTNEED);
    dropped_ = whole;
  }

 private:
  Fd fd_;
  bool read_from_ = false;
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::size_t dropped_ = 0;  // the bytes given back so far
};

class DiskOutputFile : public OutputFile {
 public:
  explicit DiskOutputFile(int fd) : fd_(fd) {}
  bool Write(const char* data, std::size_t n, int* error) override {
    if (!WriteFd(fd_.get(), data, n, error)) return false;
    written_ += static_cast<off_t>(n);
    // Start the disk writing what has piled up while the run goes on, so that the flush at
    // the close waits only for the last stretch. A failure here is only lost overlap: the
    // fsync at the close still reports any error.
    if (written_ - started_ >= kWritebackStretch) {
      ::sync_file_range(fd_.get(), started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
    return true;
  }
  // The file is about to take an old one's place: its bytes must be on the disk before.
  bool Close(int* error) override {
    if (fd_.get() >= 0 && ::fsync(fd_.get()) != 0) {
      *error = errno;
      int ignored = 0;
      fd_.Close(&ignored);
      return false;
    }
    return fd_.Close(error);
  }

 private:
  static constexpr off_t kWritebackStretch = off_t{2} << 20;
  Fd fd_;
  off_t written_ = 0;  // bytes written so far
  off_t started_ = 0;  // bytes handed to the disk's writeback so far
};

class DiskByteFile : public ByteFile {
 public:
  explicit DiskByteFile(int fd) : fd_(fd) {}
  bool Write(const char* data, std::size_t n, int* error) override {
    return WriteFd(fd_.get(), data, n, error);
  }
  std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
    return ReadFd(fd_.get(), buf, n, error);
  }
  // pread(2), retried when a signal interrupts it; it leaves the descriptor's position alone.
  std::ptrdiff_t ReadAt(char* buf, std::size_t n, std::int64_t pos, int* error) override {
    while (true) {
      const ssize_t got = ::pread(fd_.get(), buf, n, static_cast<off_t>(pos));
      if (got >= 0) return got;
      if (errno != EINTR) {
        *error = errno;
        return -1;
      }
    }
  }
  bool Seek(std::int64_t pos, int* error) override {
    if (::lseek(fd_.get(), static_cast<off_t>(pos), SEEK_SET) < 0) {
      *error = errno;
      return false;
    }
    return true;
  }
  std::int64_t Size(int* error) override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) {
      *error = errno;
      return -1;
    }
    return st.st_size;
  }
  bool Truncate(int* error) override {
    off_t here = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(fd_.get(), here) != 0) {
      *error = errno;
      return false;
    }
    return true;
  }
  bool Close(int* error) override { return fd_.Close(error); }

 private:
  Fd fd_;
};

int OpenFd(const std::string& path, int flags, int* error, mode_t mode = 0644) {
  while (true) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EINTR) {
      *error = errno;
      return -1;
    }
  }
}

const char* fault_message = "";
int fault_code = 1;

// Only what a signal handler may do: unlink(2), write(2) and _exit(2). The run's temporary
// files go, as for any other signal that ends it.
extern "C" void OnBusError(int) {
  RemoveHeldFiles();
  const char* message = fault_message;
  std::size_t length = std::strlen(message);
  while (length > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, message, length);
    if (put <= 0) break;
    message += put;
    length -= static_cast<std::size_t>(put);
  }
  ::_exit(fault_code);
}

}  // namespace

void StopOnMappedFileFault(const char* message, int code) {
  fault_message = message;
  fault_code = code;
  struct sigaction action {};
  action.sa_handler = OnBusError;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

std::unique_ptr<InputFile> OpenInputAnyCase(FileSystem& fs, const std::string& name, int* error) {
  std::unique_ptr<InputFile> file = fs.OpenInput(name, error);
  if (file != nullptr || *error != ENOENT) return file;
  // No file of exactly that name: take the first name of the folder, in byte order, that
  // differs only in letter case and opens (a folder of such a name is passed over).
  int first_error = 0;
  std::vector<std::string> names = fs.ListNames();
  std::sort(names.begin(), names.end());
  for (const std::string& candidate : names) {
    if (candidate == name || !SameIgnoringAsciiCase(candidate, name)) continue;
    int candidate_error = 0;
    file = fs.OpenInput(candidate, &candidate_error);
    if (file != nullptr) return file;
    if (first_error == 0) first_error = candidate_error;
  }
  if (first_error != 0) *error = first_error;
  return nullptr;
}

std::string DiskFileSystem::Path(const std::string& name) const {
  if (folder_.empty()) return name;
  return folder_ + "/" + name;
}

std::string DiskFileSystem::TemporaryName(const std::string& name, long pid) {
  return name + "." + std::to_string(pid) + ".tmp";
}

DiskFileSystem::~DiskFileSystem() {
  DiskFileSystem::DiscardOutputs();
  for (const Held& held : scratch_) KeepOnSignal(held.signal_slot);
}

std::unique_ptr<InputFile> DiskFileSystem::OpenInput(const std::string& name, int* error) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer, perhaps forever.
  int fd = OpenFd(Path(name), O_RDONLY | O_NONBLOCK | O_NOCTTY, error);
  if (fd < 0) return nullptr;
  auto file = std::make_unique<DiskInputFile>(fd);
  // A folder opens for reading on POSIX but is no text file, and a pipe, device or socket
  // may never end: refuse them here, where the run checks whether a file opened.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = EISDIR;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = kNotRegularFile;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

// Names "<name>.<pid>.tmp" whose process is gone: outputs of a run that was killed before
// it could remove them. Our own process id counts as gone for a name not held now (it was
// left by an earlier process of that id).
void DiskFileSystem::RemoveLeftovers(const std::string& name) {
  const std::string prefix = name + ".";
  const std::string suffix = ".tmp";
  for (const std::string& entry : ListNames()) {
    if (entry.size() <= prefix.size() + suffix.size() || !entry.starts_with(prefix) ||
        !entry.ends_with(suffix)) {
      continue;
    }
    const std::string digits =
        entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits[0] == '0') {
      continue;
    }
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (pid <= 0) continue;
    const bool ours_now = std::any_of(outputs_.begin(), outputs_.end(),
                                      [&](const Held& held) { return held.temporary == entry; });
    if (ours_now) continue;
    if (pid != static_cast<long>(::getpid()) &&
        (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) {
      continue;  // that run lives (or may: EPERM says a process of that id exists)
    }
    ::unlink(Path(entry).c_str());
  }
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateOutput(const std::string& name, int* error) {
  const std::string path = Path(name);
  // Writing the old file in place would fail for a read-only file or a folder: so does its
  // replacement. A link is not followed (ELOOP): the rename replaces the link itself. A pipe
  // without a reader (ENXIO) is replaced as well.
  struct stat old {};
  bool have_old = false;
  int probe = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (probe >= 0) {
    have_old = ::fstat(probe, &old) == 0 && S_ISREG(old.st_mode);
    ::close(probe);
  } else if (errno != ENOENT && errno != ELOOP && errno != ENXIO) {
    *error = errno;
    return nullptr;
  }

  RemoveLeftovers(name);
  const std::string temporary = TemporaryName(name, static_cast<long>(::getpid()));
  // Held before it exists, so that no signal can leave it behind; a name with our process id
  // that was there before is a leftover in any case.
  const int slot = RemoveOnSignal(Path(temporary));
  const int fd = OpenFd(Path(temporary), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, error);
  if (fd < 0) {
    KeepOnSignal(slot);
    return nullptr;
  }
  if (have_old) {
    // The file the user had keeps its permissions (and owner, where we may give it).
    if (::geteuid() == 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
      static_cast<void>(::fchown(fd, old.st_uid, old.st_gid));
    }
    ::fchmod(fd, old.st_mode & 0777);
  }
  outputs_.push_back(Held{name, temporary, slot});
  return std::make_unique<DiskOutputFile>(fd);
}

std::unique_ptr<ByteFile> DiskFileSystem::CreateByteFile(const std::string& name, int* error) {
  const std::string path = Path(name);
  // An old file of that name (left by a run that was killed, or a link planted there) is
  // removed, never opened: the new one is created where nothing is.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    *error = errno;
    return nullptr;
  }
  const int slot = RemoveOnSignal(path);
  const int fd = OpenFd(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, error, 0600);
  if (fd < 0) {
    KeepOnSignal(slot);
    return nullptr;
  }
  Held held{name, "", slot};
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    held.device = st.st_dev;
    held.inode = st.st_ino;
  }
  scratch_.push_back(held);
  return std::make_unique<DiskByteFile>(fd);
}

bool DiskFileSystem::Remove(const std::string& name, int* error) {
  const std::string path = Path(name);
  auto scratch = std::find_if(scratch_.begin(), scratch_.end(),
                              [&](const Held& held) { return held.name == name; });
  if (scratch != scratch_.end()) {
    struct stat st {};
    const bool named = ::lstat(path.c_str(), &st) == 0;
    if ((!named && errno == ENOENT) ||
        (named && (st.st_dev != scratch->device || st.st_ino != scratch->inode))) {
      // Another file has the name now (or none has): ours is gone from the folder already.
      KeepOnSignal(scratch->signal_slot);
      scratch_.erase(scratch);
      return true;
    }
  }
  if (::unlink(path.c_str()) != 0) {
    *error = errno;
    return false;
  }
  if (scratch != scratch_.end()) {
    KeepOnSignal(scratch->signal_slot);
    scratch_.erase(scratch);
  }
  return true;
}

bool DiskFileSystem::CommitOutputs(std::string* name, int* error) {
  while (!outputs_.empty()) {
    const Held& held = outputs_.front();
    if (::rename(Path(held.temporary).c_str(), Path(held.name).c_str()) != 0) {
      *error = errno;
      *name = held.name;
      DiscardOutputs();
      return false;
    }
    KeepOnSignal(held.signal_slot);
    outputs_.erase(outputs_.begin());
  }
  // The new names are kept on the disk too.
  const int folder =
      ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void DiskFileSystem::DiscardOutputs() {
  for (const Held& held : outputs_) {
    ::unlink(Path(held.temporary).c_str());
    KeepOnSignal(held.signal_slot);
  }
  outputs_.clear();
}

std::vector<std::string> DiskFileSystem::ListNames() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder_.empty() ? "." : folder_.c_str());
  if (dir == nullptr) return names;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace wrenbic
