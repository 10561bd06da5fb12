#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
    return WriteFd(fd_.get(), data, n, error);
  }
  bool Close(int* error) override { return fd_.Close(error); }

 private:
  Fd fd_;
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

int OpenFd(const std::string& path, int flags, int* error) {
  while (true) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EINTR) {
      *error = errno;
      return -1;
    }
  }
}

const char* fault_message = "";
int fault_code = 1;

// Only what a signal handler may do: write(2) and _exit(2).
extern "C" void OnBusError(int) {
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

std::unique_ptr<InputFile> DiskFileSystem::OpenInput(const std::string& name, int* error) {
  int fd = OpenFd(Path(name), O_RDONLY, error);
  if (fd < 0) return nullptr;
  auto file = std::make_unique<DiskInputFile>(fd);
  // A folder opens for reading on POSIX but is no text file: refuse it here, where the run
  // checks whether a file opened.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = EISDIR;
    return nullptr;
  }
  return file;
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateOutput(const std::string& name, int* error) {
  int fd = OpenFd(Path(name), O_WRONLY | O_CREAT | O_TRUNC, error);
  if (fd < 0) return nullptr;
  return std::make_unique<DiskOutputFile>(fd);
}

std::unique_ptr<ByteFile> DiskFileSystem::CreateByteFile(const std::string& name, int* error) {
  int fd = OpenFd(Path(name), O_RDWR | O_CREAT | O_TRUNC, error);
  if (fd < 0) return nullptr;
  return std::make_unique<DiskByteFile>(fd);
}

bool DiskFileSystem::Remove(const std::string& name, int* error) {
  if (::unlink(Path(name).c_str()) != 0) {
    *error = errno;
    return false;
  }
  return true;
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
