#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic {

// A file opened for reading, read sequentially.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to n bytes into buf; returns the count, 0 at the end of the file. Returns -1 on a
  // read error and sets *error to the system's error number.
  virtual std::ptrdiff_t Read(char* buf, std::size_t n, int* error) = 0;
  // Closes the file; false with *error set when closing failed.
  virtual bool Close(int* error) = 0;
  // The whole file in memory without reading it, where the file can give it so (the real
  // file system maps it): true with *contents set, valid until the file is destroyed, closed
  // or not. Only a file not read from yet may give it; false means it is read with Read.
  virtual bool Map(std::string_view* contents) {
    static_cast<void>(contents);
    return false;
  }
  // Says that the first `bytes` of the mapped contents are not looked at any more: the file
  // may give back the memory they take (they stay readable).
  virtual void DropMapped(std::size_t bytes) { static_cast<void>(bytes); }
};

// A file created for writing, written sequentially. Unbuffered: callers buffer.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all n bytes; false with *error set when that failed.
  virtual bool Write(const char* data, std::size_t n, int* error) = 0;
  virtual bool Close(int* error) = 0;
};

// A file for reading and writing with positioning (the topic swap file). Unbuffered.
class ByteFile {
 public:
  virtual ~ByteFile() = default;
  virtual bool Write(const char* data, std::size_t n, int* error) = 0;
  // Reads up to n bytes at the current position; the count, or -1 on error.
  virtual std::ptrdiff_t Read(char* buf, std::size_t n, int* error) = 0;
  // Reads up to n bytes from position `pos` without moving the current position; the count
  // (0 at or past the end), or -1 on error.
  virtual std::ptrdiff_t ReadAt(char* buf, std::size_t n, std::int64_t pos, int* error) = 0;
  virtual bool Seek(std::int64_t pos, int* error) = 0;
  // The file's size in bytes, or -1 on error.
  virtual std::int64_t Size(int* error) = 0;
  // Cuts the file at the current position.
  virtual bool Truncate(int* error) = 0;
  virtual bool Close(int* error) = 0;
};

// Everything the run does with files goes through this interface; the run never opens a path
// itself. Names are bare names in the current folder. Every call that fails returns null or
// false and sets *error to the system's error number (ENOENT, EACCES, EISDIR, ...).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file for reading. A folder of that name does not open (EISDIR).
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& name, int* error) = 0;
  // Creates the file, or empties an existing one, for writing.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& name, int* error) = 0;
  // Creates the file anew (replacing an existing one) for reading and writing.
  virtual std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* error) = 0;
  virtual bool Remove(const std::string& name, int* error) = 0;
  // The names in the current folder, in byte order.
  virtual std::vector<std::string> ListNames() = 0;
};

// Opens `name` for reading; when no file of exactly that name exists, opens the first name
// in byte order of the current folder that equals it ignoring ASCII letter case (the list is
// distributed with upper-case names).
std::unique_ptr<InputFile> OpenInputAnyCase(FileSystem& fs, const std::string& name, int* error);

// Reading a mapped file that another program cut short meanwhile raises a bus error. From
// this call on, that ends the process with `message` (a line, with its LF) on standard output
// and exit code `code` instead of a crash: the run cannot go on without those bytes. Both
// must stay valid for the rest of the process.
void StopOnMappedFileFault(const char* message, int code);

// The real file system. Names are taken relative to `folder` (the process's current folder
// when empty), so tests can run a conversion in a folder of their own.
class DiskFileSystem : public FileSystem {
 public:
  explicit DiskFileSystem(std::string folder = "") : folder_(std::move(folder)) {}
  std::unique_ptr<InputFile> OpenInput(const std::string& name, int* error) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& name, int* error) override;
  std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* error) override;
  bool Remove(const std::string& name, int* error) override;
  std::vector<std::string> ListNames() override;

 private:
  std::string Path(const std::string& name) const;
  std::string folder_;
};

}  // namespace wrenbic
