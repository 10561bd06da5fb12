#pragma once

#include "html/site_builder.h"
#include "html/site_options.h"
#include "platform/folder_tree.h"

namespace wrenbic {

// Reads the help source and writes a docset for the offline documentation browsers in
// options.output (intwin.docset):
//   Contents/Info.plist                    what the docset is, its start page
//   Contents/Resources/docSet.dsidx        the SQLite index of its entries
//   Contents/Resources/Documents/          the site's files, the long pages with anchors
//   icon.png, icon@2x.png, meta.json       its icons, and what Zeal reads of it
// The folder is written and swapped in as the site's is: a failure ends the run (RunStop)
// and leaves the output folder as it was.
SiteReport BuildDocset(const SiteOptions& options, FolderTree& tree);

}  // namespace wrenbic
