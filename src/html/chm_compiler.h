#pragma once

#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/folder_tree.h"

namespace wrenbic {

// The compiler of HTML Help projects that --chm runs, and where to get it.
inline constexpr std::string_view kChmCompiler = "chmcmd";
inline constexpr std::string_view kChmCompilerPackage = "fp-utils";

// Compiles folder/intwin.hhp into folder/intwin.chm with chmcmd, run in that folder. The
// compiler ends with status 0 after errors it reports (a file it cannot find, an anchor
// that is not there) and leaves an empty file after others, so its output is read: any line
// that says "Error", an exit status other than 0, or no intwin.chm or an empty one is a
// failure. Then the .chm is removed and *failure says why, in one line.
bool CompileChm(ProgramRunner& runner, FolderTree& tree, const std::string& folder,
                std::string* failure);

}  // namespace wrenbic
