#pragma once

#include <string>
#include <vector>

#include "html/site_catalog.h"
#include "html/site_folder.h"
#include "html/site_options.h"
#include "html/topic_page.h"
#include "platform/child_process.h"
#include "platform/folder_tree.h"

namespace wrenbic {

// What a finished run tells: result lines for standard output, warnings for standard error.
struct SiteReport {
  std::vector<std::string> lines;
  std::vector<std::string> warnings;
};

// The help source, read whole, with the catalog of its topics.
struct HelpDocument {
  std::string text;
  SiteCatalog catalog;
};

// Reads options.input and its catalog; a file that cannot be read or is no help source ends
// the run (RunStop).
void ReadHelpDocument(const SiteOptions& options, FolderTree& tree, HelpDocument* document);

// Writes the site's files (the pages, the keyword index, the search, the style sheet and the
// HTML Help project) into `folder` below `prefix` ("" for its top, else a path ending in
// "/" whose folders exist), and lets the document's text go once the pages are rendered:
// the catalog is all that is left of it. `marks`, when given, go into the pages they want.
// Jumps to no topic give one warning in *report.
void WriteSiteFiles(const SiteOptions& options, HelpDocument* document, SiteFolder& folder,
                    const std::string& prefix, const LinkMarks* marks, SiteReport* report);

// Reads the help source and writes the site (with the HTML Help project, and the compiled
// help file when asked), under a temporary name beside the output folder, which takes the
// output's place when everything is written. A failure ends the run (RunStop) with its
// message and exit code, and leaves the output folder as it was.
SiteReport BuildSite(const SiteOptions& options, FolderTree& tree, ProgramRunner& runner);

}  // namespace wrenbic
