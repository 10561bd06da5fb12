#pragma once

#include <string>
#include <vector>

#include "html/site_options.h"
#include "platform/child_process.h"
#include "platform/folder_tree.h"

namespace wrenbic {

// What a finished run tells: result lines for standard output, warnings for standard error.
struct SiteReport {
  std::vector<std::string> lines;
  std::vector<std::string> warnings;
};

// Reads the help source and writes the site (with the HTML Help project, and the compiled
// help file when asked), under a temporary name beside the output folder, which takes the
// output's place when everything is written. A failure ends the run (RunStop) with its
// message and exit code, and leaves the output folder as it was.
SiteReport BuildSite(const SiteOptions& options, FolderTree& tree, ProgramRunner& runner);

}  // namespace wrenbic
