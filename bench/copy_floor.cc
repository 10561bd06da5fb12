// The least any conversion of a list folder can cost: it reads every input file in 128 KiB
// blocks, finds the line ends with memchr, copies the lines into a 32 KiB buffer and writes
// that buffer out until it has written as many bytes as the document the list gives. With
// --replace it writes the copy the way the converter writes its outputs: under a temporary
// name, flushed to the disk, renamed over the old file, and the folder flushed after.
//
// Usage: copy_floor [--replace] OUTPUT-BYTES FILE...   (writes copy_floor.out in the current
// folder). The benchmark script times it in turns with the converter and the cat copy.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kReadBlock = 128 * 1024;
constexpr std::size_t kWriteBuffer = 32 * 1024;
constexpr const char* kOutput = "copy_floor.out";
constexpr const char* kTemporary = "copy_floor.out.tmp";

bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put <= 0) return false;
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Copies the lines of every file into the buffer, line by line, as often as it takes to reach
// `wanted` bytes in all: each input byte stands for wanted / input bytes of output.
class Copier {
 public:
  Copier(int fd, std::size_t input, std::size_t wanted) : fd_(fd), input_(input), wanted_(wanted) {}

  bool Line(const char* line, std::size_t n) {
    consumed_ += n;
    while (written_ * input_ < consumed_ * wanted_) {
      if (used_ + n > kWriteBuffer && !Flush()) return false;
      const std::size_t take = n < kWriteBuffer ? n : kWriteBuffer;
      std::memcpy(buffer_ + used_, line, take);
      used_ += take;
      written_ += take;
    }
    return true;
  }
  bool Flush() {
    const bool ok = WriteAll(fd_, buffer_, used_);
    used_ = 0;
    return ok;
  }

 private:
  int fd_;
  std::size_t input_, wanted_;
  std::size_t consumed_ = 0, written_ = 0, used_ = 0;
  char buffer_[kWriteBuffer];
};

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool replace = arg < argc && std::strcmp(argv[arg], "--replace") == 0;
  if (replace) ++arg;
  if (argc - arg < 2) {
    std::fprintf(stderr, "usage: copy_floor [--replace] OUTPUT-BYTES FILE...\n");
    return 2;
  }
  const std::size_t wanted = std::strtoull(argv[arg++], nullptr, 10);
  std::size_t input = 0;
  std::vector<std::string> files(argv + arg, argv + argc);
  for (const std::string& name : files) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return 1;
    input += static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    ::close(fd);
  }
  const char* target = replace ? kTemporary : kOutput;
  if (replace) ::unlink(kTemporary);
  const int out = ::open(target, O_WRONLY | O_CREAT | (replace ? O_EXCL : O_TRUNC), 0644);
  if (out < 0) return 1;

  static Copier copier(out, input == 0 ? 1 : input, wanted);
  static char block[kReadBlock];
  for (const std::string& name : files) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return 1;
    std::string carry;  // a line cut by the end of a block
    ssize_t got;
    while ((got = ::read(fd, block, kReadBlock)) > 0) {
      const char* p = block;
      const char* end = block + got;
      while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (eol == nullptr) {
          carry.append(p, end);
          break;
        }
        if (carry.empty()) {
          if (!copier.Line(p, eol + 1 - p)) return 1;
        } else {
          carry.append(p, eol + 1);
          if (!copier.Line(carry.data(), carry.size())) return 1;
          carry.clear();
        }
        p = eol + 1;
      }
    }
    if (!carry.empty() && !copier.Line(carry.data(), carry.size())) return 1;
    ::close(fd);
  }
  if (!copier.Flush()) return 1;
  if (replace && ::fsync(out) != 0) return 1;
  if (::close(out) != 0) return 1;
  if (replace) {
    if (::rename(kTemporary, kOutput) != 0) return 1;
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    if (folder < 0 || ::fsync(folder) != 0) return 1;
    ::close(folder);
  }
  return 0;
}
