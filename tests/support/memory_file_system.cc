/*
 * Keeps files as strings in a map and hands out small file objects that work on them. An input
 * file reads from its own copy, while output and byte files keep only the name and look the entry
 * up at each use. Their writes therefore show in the map at once, and a removed entry leaves no
 * dangling pointer behind. These two kinds also hold a reference to the file system, which must
 * outlive them.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wrenbic {

namespace {

bool IsFolder(const MemoryFileSystem& fs, const std::string& name) {
  return std::find(fs.folders.begin(), fs.folders.end(), name) != fs.folders.end();
}

// Appends or overwrites `n` bytes at `pos` of the named file, honouring the simulated disk
// limit: the bytes that still fit are stored, then the write fails with ENOSPC. A file that
// was removed while open swallows the bytes, as an unlinked file on disk would.
bool StoreBytes(MemoryFileSystem& fs, const std::string& name, std::size_t* pos, const char* data,
                std::size_t n, int* error) {
  // Found by name at each write, so if the file was removed and made again, an older handle writes
  // into the new one.
  auto it = fs.files.find(name);
  if (it == fs.files.end()) {
    *pos += n;
    return true;
  }
  std::string& contents = it->second;
  std::size_t fit = n;
  bool full = false;
  if (auto limit = fs.full_after.find(name); limit != fs.full_after.end()) {
    // The limit is measured from the write position, not from the bytes written so far. With a
    // limit of 10 and a position of 8, a write of 5 bytes stores 2 and then fails.
    std::size_t room = *pos < limit->second ? limit->second - *pos : 0;
    if (room < n) {
      fit = room;
      full = true;
    }
  }
  // Grows the string first, so that the replace below stays in range. A write past the end leaves
  // zero bytes in the gap: "abc" with 2 bytes written at 5 becomes 7 long, with zeros at 3 and 4.
  if (contents.size() < *pos + fit) contents.resize(*pos + fit, '\0');
  contents.replace(*pos, fit, data, fit);
  *pos += fit;
  if (full) {
    *error = ENOSPC;
    return false;
  }
  return true;
}

class MemoryInputFile : public InputFile {
 public:
  explicit MemoryInputFile(std::string contents) : contents_(std::move(contents)) {}
  std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
    if (closed_) {
      *error = EBADF;
      return -1;
    }
    // Only Read moves pos_, and never past the end, so the subtraction can't wrap; at the end the
    // count is 0.
    std::size_t count = std::min(n, contents_.size() - pos_);
    std::memcpy(buf, contents_.data() + pos_, count);
    pos_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  bool Close(int* error) override {
    if (closed_) {
      *error = EBADF;
      return false;
    }
    closed_ = true;
    return true;
  }
  bool Map(std::string_view* contents) override {
    // Refused once anything has been read, since the view covers the file from its start. The view
    // points into contents_ and is valid only while this object lives.
    if (pos_ != 0) return false;
    *contents = contents_;
    return true;
  }

 private:
  std::string contents_;  // a snapshot taken at opening
  std::size_t pos_ = 0;
  bool closed_ = false;
};

class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  bool Write(const char* data, std::size_t n, int* error) override {
    if (closed_) {
      *error = EBADF;
      return false;
    }
    return StoreBytes(fs_, name_, &pos_, data, n, error);
  }
  bool Close(int* error) override {
    if (closed_) {
      *error = EBADF;
      return false;
    }
    closed_ = true;
    return true;
  }

 private:
  MemoryFileSystem& fs_;
  std::string name_;
  std::size_t pos_ = 0;
  bool closed_ = false;
};

class MemoryByteFile : public ByteFile {
 public:
  MemoryByteFile(MemoryFileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  bool Write(const char* data, std::size_t n, int* error) override {
    if (!Usable(error)) return false;
    return StoreBytes(fs_, name_, &pos_, data, n, error);
  }
  std::ptrdiff_t Read(char* buf, std::size_t n, int* error) override {
    if (!Usable(error)) return -1;
    const std::string* contents = Contents();
    // Seek may have put the position past the end, so this test must come before the subtraction
    // below. A removed file reads as an empty one.
    if (contents == nullptr || pos_ >= contents->size()) return 0;
    std::size_t count = std::min(n, contents->size() - pos_);
    std::memcpy(buf, contents->data() + pos_, count);
    pos_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  // Leaves pos_ alone, so it can be mixed with Read and Write without upsetting their place.
  std::ptrdiff_t ReadAt(char* buf, std::size_t n, std::int64_t pos, int* error) override {
    if (!Usable(error)) return -1;
    if (pos < 0) {
      *error = EINVAL;
      return -1;
    }
    const std::string* contents = Contents();
    const auto at = static_cast<std::size_t>(pos);
    if (contents == nullptr || at >= contents->size()) return 0;
    const std::size_t count = std::min(n, contents->size() - at);
    std::memcpy(buf, contents->data() + at, count);
    return static_cast<std::ptrdiff_t>(count);
  }
  bool Seek(std::int64_t pos, int* error) override {
    if (!Usable(error)) return false;
    if (pos < 0) {
      *error = EINVAL;
      return false;
    }
    // There is no upper bound: a position past the end is accepted, and the file grows only when
    // something is written or Truncate is called.
    pos_ = static_cast<std::size_t>(pos);
    return true;
  }
  std::int64_t Size(int* error) override {
    if (!Usable(error)) return -1;
    const std::string* contents = Contents();
    return contents == nullptr ? 0 : static_cast<std::int64_t>(contents->size());
  }
  bool Truncate(int* error) override {
    if (!Usable(error)) return false;
    auto it = fs_.files.find(name_);
    // Sets the length to the current position, which cuts a longer file and fills up a shorter one
    // with zeros.
    if (it != fs_.files.end()) it->second.resize(pos_, '\0');
    return true;
  }
  bool Close(int* error) override {
    if (!Usable(error)) return false;
    closed_ = true;
    return true;
  }

 private:
  // Every operation starts here, so after Close each one fails with EBADF, a second Close
  // included.
  bool Usable(int* error) const {
    if (closed_) *error = EBADF;
    return !closed_;
  }
  const std::string* Contents() const {
    auto it = fs_.files.find(name_);
    return it == fs_.files.end() ? nullptr : &it->second;
  }
  MemoryFileSystem& fs_;
  std::string name_;
  std::size_t pos_ = 0;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFileSystem::OpenInput(const std::string& name, int* error) {
  if (IsFolder(*this, name)) {
    *error = EISDIR;
    return nullptr;
  }
  auto it = files.find(name);
  if (it == files.end()) {
    *error = ENOENT;
    return nullptr;
  }
  // The contents are copied, so later writes to the file, or its removal, don't change what this
  // reader sees.
  return std::make_unique<MemoryInputFile>(it->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateOutput(const std::string& name, int* error) {
  if (IsFolder(*this, name)) {
    *error = EISDIR;
    return nullptr;
  }
  // The index operator adds a missing entry, so the file exists, empty, from this point on, and
  // older contents are gone before the first write.
  files[name].clear();
  return std::make_unique<MemoryOutputFile>(*this, name);
}

std::unique_ptr<ByteFile> MemoryFileSystem::CreateByteFile(const std::string& name, int* error) {
  if (IsFolder(*this, name)) {
    *error = EISDIR;
    return nullptr;
  }
  files[name].clear();
  return std::make_unique<MemoryByteFile>(*this, name);
}

bool MemoryFileSystem::Remove(const std::string& name, int* error) {
  if (IsFolder(*this, name)) {
    *error = EISDIR;
    return false;
  }
  if (files.erase(name) == 0) {
    *error = ENOENT;
    return false;
  }
  return true;
}

std::vector<std::string> MemoryFileSystem::ListNames() {
  std::vector<std::string> names;
  for (const auto& [name, contents] : files) names.push_back(name);
  names.insert(names.end(), folders.begin(), folders.end());
  // Folders come after the files in their own order, and unique drops only equal neighbours, so
  // the sort must come first. A name that is both a file and a folder is listed once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace wrenbic
