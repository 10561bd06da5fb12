#pragma once

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "support/memory_file_system.h"

namespace wrenbic::testing {

// The repository's top folder: $WRENBIC_SOURCE_DIR, which CTest sets, or else the folder
// these helpers were compiled from, so a test program run by hand finds it too.
std::filesystem::path SourceDir();

// Copies every regular file of `folder` (not its subfolders) into `fs` under its own name.
// Returns false when `folder` is not a readable folder.
bool LoadFolder(const std::filesystem::path& folder, MemoryFileSystem& fs);

}  // namespace wrenbic::testing
