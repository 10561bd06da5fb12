#pragma once

#include <cerrno>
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
  // Closes the file. A file of the real file system is first written through to the disk
  // (fsync), so that a failure to store it shows here, before it takes the old file's place.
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

// OpenInput's error for a name that holds neither a regular file nor a folder (a named pipe,
// a device, a socket): such an input is never read, as a pipe without a writer would hold
// the run forever and a device may never end. Outside the range of the system's numbers.
inline constexpr int kNotRegularFile = 1000;

// Whether OpenInput's error says that the name is there but holds no regular file (a folder
// among others), as opposed to a file that is missing or may not be read.
inline bool IsNotRegularFile(int error) { return error == kNotRegularFile || error == EISDIR; }

// Everything the run does with files goes through this interface; the run never opens a path
// itself. Names are bare names in the current folder. Every call that fails returns null or
// false and sets *error to the system's error number (ENOENT, EACCES, EISDIR, ...).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file for reading. A folder of that name does not open (EISDIR),
  // nor does a named pipe, device or socket (kNotRegularFile).
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& name, int* error) = 0;
  // Creates a new version of the file for writing. A file system may keep it aside until
  // CommitOutputs, leaving the old file as it is until then (the real file system does).
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& name, int* error) = 0;
  // Creates the file anew (replacing an existing one) for reading and writing.
  virtual std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* error) = 0;
  virtual bool Remove(const std::string& name, int* error) = 0;
  // Puts every file made by CreateOutput since the last commit in its place, in the order
  // they were made. False when one cannot take its place, with *name and *error saying which
  // and why; the ones not in place then are removed. A file system that writes in place has
  // nothing to do.
  virtual bool CommitOutputs(std::string* name, int* error) {
    static_cast<void>(name);
    static_cast<void>(error);
    return true;
  }
  // Removes the files made by CreateOutput that are not in place yet: the old files stay as
  // they were.
  virtual void DiscardOutputs() {}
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
//
// Nothing it writes follows a symbolic link or lands in a file that is already there:
// - CreateOutput writes to a new file under the temporary name TemporaryName(name) beside
//   `name` (O_EXCL, O_NOFOLLOW); CommitOutputs renames it over `name`, which replaces a link
//   of that name rather than the file it leads to. An old file that may not be written
//   (read-only, a folder) makes CreateOutput fail with the reason opening it would give, as
//   writing it in place would; an old regular file passes its permission bits (and, for root,
//   its owner) on to the new one. Temporary names of ours left by a run that is gone (its
//   process id no longer lives) are removed first; those of live runs are left alone.
// - CreateByteFile removes an old file or link of that name first and creates a new one.
//   Removing it later leaves the name alone if another file has taken it meanwhile (another
//   run in the same folder): that file is not ours, and ours has no name any more.
// Until they are renamed or removed, these files are held for removal should a signal end
// the process (signal_cleanup.h); the destructor removes the outputs never committed.
class DiskFileSystem : public FileSystem {
 public:
  explicit DiskFileSystem(std::string folder = "") : folder_(std::move(folder)) {}
  ~DiskFileSystem() override;
  DiskFileSystem(const DiskFileSystem&) = delete;
  DiskFileSystem& operator=(const DiskFileSystem&) = delete;
  std::unique_ptr<InputFile> OpenInput(const std::string& name, int* error) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& name, int* error) override;
  std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* error) override;
  bool Remove(const std::string& name, int* error) override;
  bool CommitOutputs(std::string* name, int* error) override;
  void DiscardOutputs() override;
  std::vector<std::string> ListNames() override;

  // "intwin.rtf" -> "intwin.rtf.<pid>.tmp": where the process `pid` writes that output.
  static std::string TemporaryName(const std::string& name, long pid);

 private:
  std::string Path(const std::string& name) const;
  void RemoveLeftovers(const std::string& name);

  struct Held {
    std::string name;       // the name the file takes (an output) or has (the scratch file)
    std::string temporary;  // an output's temporary name; empty for the scratch file
    int signal_slot;
    // The scratch file's identity: Remove leaves a file that took its name meanwhile.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
  };
  std::string folder_;
  std::vector<Held> outputs_;
  std::vector<Held> scratch_;
};

}  // namespace wrenbic
