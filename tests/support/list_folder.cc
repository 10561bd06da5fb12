/*
 * Locates the top source folder and copies the files of a real folder into a memory file system.
 */
#include "support/list_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "support/memory_file_system.h"

namespace wrenbic::testing {

std::filesystem::path SourceDir() {
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("WRENBIC_SOURCE_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  // This file is tests/support/list_folder.cc.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

bool LoadFolder(const std::filesystem::path& folder, MemoryFileSystem& fs) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return false;
  for (const std::filesystem::directory_entry& entry : it) {
    if (!entry.is_regular_file(error)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // One file that can't be opened ends the copying, and the files added before it stay in `fs`.
    if (!in) return false;
    fs.Add(entry.path().filename().string(),
           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  return true;
}

}  // namespace wrenbic::testing
