#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace wrenbic {

// A file system held in memory, for tests and the fuzz target. Files are byte strings;
// names listed in `folders` behave as folders in the way of a file.
class MemoryFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& name, int* error) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& name, int* error) override;
  std::unique_ptr<ByteFile> CreateByteFile(const std::string& name, int* error) override;
  bool Remove(const std::string& name, int* error) override;
  std::vector<std::string> ListNames() override;

  void Add(const std::string& name, std::string contents) { files[name] = std::move(contents); }
  bool Exists(const std::string& name) const { return files.count(name) != 0; }
  const std::string& Contents(const std::string& name) const { return files.at(name); }

  std::map<std::string, std::string> files;
  std::vector<std::string> folders;
  // Names whose writes fail with ENOSPC once the file holds `full_after` bytes.
  std::map<std::string, std::size_t> full_after;
};

}  // namespace wrenbic
